// Script values made inside a coroutine and kept past it (by the engine, by
// luabind): each names the state's main thread, and each works after the
// coroutine ended, was collected and its memory was taken by other values.
// Before, luabind's references kept the lua_State* they were made on, the
// coroutine's thread: every use after its collection (a copy, a call or cast
// through the value, its release, a class taken apart at the state's close)
// read the freed thread, a crash once its memory was reused.
#include <cstdlib>
#include <string>
#include <vector>

#include <luabind/detail/class_rep.hpp>
#include <luabind/handle.hpp>
#include <luabind/luabind.hpp>
#include <luabind/object.hpp>

#include "LevelTestSupport.h"
#include "gui/ButtonEntity.h"
#include "script/CheckedPointer.h"
#include "src/Game/PlayField.h"
#include "src/Game/ScriptObjectHolder.h"

namespace {

// What a script hands the probe, kept as the engine's holders keep a value.
std::vector<luabind::object> gCoroutineKept;
void CoroutineProbeKeep(const luabind::object& value) { gCoroutineKept.push_back(value); }
luabind::object CoroutineProbeKept(int index) { return gCoroutineKept.at(static_cast<std::size_t>(index - 1)); }
void RegisterCoroutineProbes(lua_State* L) {
  luabind::module(L)[luabind::def("CoroutineProbeKeep", &CoroutineProbeKeep),
                     luabind::def("CoroutineProbeKept", &CoroutineProbeKept)];
}

// The three references a class keeps (itself, its members, its default
// members) are private to luabind: an explicit instantiation may name a
// private member, and hands the member pointer out here.
using ClassHandle = luabind::handle luabind::detail::class_rep::*;
struct SClassSelf {
  friend ClassHandle ClassReference(SClassSelf);
};
struct SClassMembers {
  friend ClassHandle ClassReference(SClassMembers);
};
struct SClassDefaults {
  friend ClassHandle ClassReference(SClassDefaults);
};
template <class Tag, ClassHandle Member>
struct SExposeClassReference {
  friend ClassHandle ClassReference(Tag) { return Member; }
};
template struct SExposeClassReference<SClassSelf, &luabind::detail::class_rep::m_self_ref>;
template struct SExposeClassReference<SClassMembers, &luabind::detail::class_rep::m_table>;
template struct SExposeClassReference<SClassDefaults, &luabind::detail::class_rep::m_default_table>;

// The threads that the class a script declared under `name` names.
std::vector<lua_State*> ClassThreads(lua_State* L, const std::string& name) {
  lua_getglobal(L, name.c_str());
  auto* cls = static_cast<luabind::detail::class_rep*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (cls == nullptr) return {};
  return {(cls->*ClassReference(SClassSelf())).interpreter(), (cls->*ClassReference(SClassMembers())).interpreter(),
          (cls->*ClassReference(SClassDefaults())).interpreter()};
}

// Each route runs inside a coroutine (`form`: coroutine.wrap or
// coroutine.create and resume) whose thread is then let go and collected,
// and whose memory strings of every small size take over (bytes 0xFF: a
// pointer read from them leads nowhere).
const char kCoroutineRoutes[] = R"(
function CoroutineRoutes(form)
  local suffix = form
  local function body()
    -- A class declared.
    class('CoroutineDeclared_' .. suffix)
    local cls = _G['CoroutineDeclared_' .. suffix]
    function cls:__init(n) self.n = n end
    function cls:Twice() return self.n * 2 end
    -- An object argument the engine keeps: a composition's end object.
    local ending = {count = 0}
    function ending:Done() self.count = self.count + 1 end
    CO_ENDING = ending
    CO_GROUP = CreateAutoRegisterEntity()
    CO_SEQUENCE = CreateCompositionSequence()
    CO_SEQUENCE:AttachTo(CO_GROUP)
    CO_SEQUENCE:SetDuration(0.5)
    CO_SEQUENCE:SetDestroysOnEnd(false)
    CO_SEQUENCE:SetEndAction('Done', ending)
    CO_SEQUENCE:Play()
    -- A callback object: a button's action and its enter and leave handlers.
    local owner = {clicks = 0}
    function owner:Clicked() self.clicks = self.clicks + 1 end
    function owner:Entered() end
    function owner:Left() end
    CO_OWNER = owner
    CO_BUTTON:SetAction('Clicked', owner)
    CO_BUTTON:SetEventHandlerOnEnter('Entered', owner)
    CO_BUTTON:SetEventHandlerOnLeave('Left', owner)
    -- A value kept as the engine's holders keep one.
    CoroutineProbeKeep({value = 42})
    -- A loop begun in the coroutine, walked on after it.
    CO_LOOP = play_field:GetObjects()
    CO_FIRST = CO_LOOP():GetName()
    if form == 'resume' then coroutine.yield() end
  end
  if form == 'wrap' then
    coroutine.wrap(body)()
  else
    local co = coroutine.create(body)
    assert(coroutine.resume(co))
    assert(coroutine.resume(co))
    assert(coroutine.status(co) == 'dead')
  end
end

function NoCallbacks()
  return setmetatable({}, {__index = function() return function() end end})
end

function TakeFreedMemory()
  collectgarbage()
  collectgarbage()
  FILL = {}
  for round = 1, 4 do
    for size = 1, 1200 do FILL[#FILL + 1] = string.rep('\255', size) .. round end
  end
end
)";

class CoroutineValues : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    CScriptHost::AddBindings(&RegisterCoroutineProbes);
    ASSERT_TRUE(Run(kCoroutineRoutes));
    // A level whose every callback does nothing.
    level.script.value = host.CallFunction<luabind::object>("NoCallbacks");
    field = new CPlayField(&level);
    button = new Orrery::CButtonEntity("", "", "", "coroutine", nullptr);
    list.AddEntity(button);
    host.SetGlobal("CO_BUTTON", button);
    list.Update(0);
  }
  void TearDown() override {
    gCoroutineKept.clear();
    level.script.value = luabind::object();
    Run("CO_ENDING, CO_GROUP, CO_SEQUENCE, CO_OWNER, CO_BUTTON, CO_LOOP, FILL = nil");
    LevelTest::TearDown();
  }
  leveltest::FakeLevel level;
  CPlayField* field = nullptr;
  Orrery::CButtonEntity* button = nullptr;
};

TEST_F(CoroutineValues, KeptValuesNameTheMainThreadAndWorkAfterTheCoroutineWasCollected) {
  lua_State* L = host.GetState();
  ASSERT_TRUE(
      Run("for i = 1, 3 do play_field:CreateObject('o' .. i, CreateEmptyAnimation(4, 4), 0, 0, 0, 0, 1, 1) end"));
  for (const std::string form : {"wrap", "resume"}) {
    SCOPED_TRACE(form);
    gCoroutineKept.clear();
    ASSERT_TRUE(Run("CoroutineRoutes('" + form + "')"));
    ASSERT_TRUE(Run("TakeFreedMemory()"));
    // What is kept names the main thread.
    ASSERT_EQ(1u, gCoroutineKept.size());
    EXPECT_EQ(L, gCoroutineKept[0].interpreter());
    for (lua_State* thread : ClassThreads(L, "CoroutineDeclared_" + form)) EXPECT_EQ(L, thread);
    // And each works: a copy, a cast, a call through the kept value.
    luabind::object copy = gCoroutineKept[0];
    EXPECT_EQ(42, luabind::object_cast<int>(copy["value"]));
    EXPECT_EQ(42.0, Number("CoroutineProbeKept(1).value"));
    EXPECT_EQ(42.0, Number("CoroutineDeclared_" + form + "(21):Twice()"));
    EXPECT_EQ("o1 o2 o3", String("CO_FIRST .. ' ' .. CO_LOOP():GetName() .. ' ' .. CO_LOOP():GetName()"));
    list.Update(0);
    list.Update(0.6f);  // the composition's end calls its object
    EXPECT_EQ(1.0, Number("CO_ENDING.count"));
    button->PerformAction();
    EXPECT_EQ(1.0, Number("CO_OWNER.clicks"));
    ASSERT_TRUE(Run("CO_SEQUENCE:Destroy() CO_GROUP:Destroy() CO_SEQUENCE, CO_GROUP = nil"));
    list.Update(0);
  }
  EXPECT_EQ(0u, NewErrors());
}

// A reference made on a coroutine's thread by the engine's or luabind's own
// code (a converter, a loop, a value read from the stack) names the main thread.
TEST_F(CoroutineValues, ReferencesMadeOnACoroutinesThreadNameTheMainThread) {
  lua_State* L = host.GetState();
  lua_State* co = lua_newthread(L);
  lua_pushinteger(co, 7);
  {
    luabind::handle handle(co, -1);
    luabind::object object(luabind::from_stack(co, -1));
    luabind::handle popped;
    lua_pushinteger(co, 8);
    popped.pop(co);
    EXPECT_EQ(L, handle.interpreter());
    EXPECT_EQ(L, object.interpreter());
    EXPECT_EQ(L, popped.interpreter());
    EXPECT_EQ(L, luabind::object(co, 9).interpreter());
    EXPECT_EQ(7, luabind::object_cast<int>(object));
  }
  lua_pop(co, 1);
  lua_pop(L, 1);  // the thread
}

// The state's close takes apart the classes scripts declared, also one declared
// in a coroutine long collected, and releases the values kept from one.
TEST_F(CoroutineValues, TheStateClosesAfterValuesMadeInCoroutines) {
  EXPECT_EXIT(
      {
        Run("play_field:CreateObject('o1', CreateEmptyAnimation(4, 4), 0, 0, 0, 0, 1, 1)");
        Run("CoroutineRoutes('wrap') CoroutineRoutes('resume') TakeFreedMemory()");
        gCoroutineKept.clear();
        host.Close();
        std::_Exit(host.IsOpen() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
