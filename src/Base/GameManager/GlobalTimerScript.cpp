// Delayed script calls and the global timer's control, for scripts:
//   Timer(functionName, delay, timer)      -- calls the global function later
//   TimerDoString(text, delay, timer)      -- runs the chunk later
//   GTimerDoString(text, delay)            -- the same on the global timer
//   GTimerPause() GTimerContinue() GTimerPaused() GTimerClear()
// The work holds a copy of the name or text; the name is looked up when the
// action runs. A nil timer selects the current screen's timer; without a current
// screen the global timer serves, with a Warning row.

#include <string>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Core/Timer/Timer.h"
#include "screens/ScreenEx.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Base/ScriptBindings.h"

namespace {

// The global timer, or null while the game manager is still being built (its
// construction runs GameInit.lua).
Orrery::Timer* GlobalTimer() {
  CGameManager* manager = CGameManager::InstanceIfCreated();
  return manager ? &manager->GetGlobalTimer() : nullptr;
}

Orrery::Timer* ChooseTimer(Orrery::Timer* given, const char* what) {
  if (given) return given;
  CGameManager* manager = CGameManager::InstanceIfCreated();
  if (manager && manager->GetCurrentScreen()) return &manager->GetCurrentScreen()->GetTimer();
  CGameLog::Instance().Warning(std::string(what) + ": no timer given and no current screen; the global timer is used");
  return GlobalTimer();
}

void Schedule(Orrery::Timer* timer, std::function<void()> work, float delay, const char* what) {
  if (!timer) {
    CGameLog::Instance().Warning(std::string(what) + ": no timer to schedule on yet; the call is dropped");
    return;
  }
  timer->Add(std::move(work), delay, std::string("src/Base/GameManager/GameManager ") + what);
}

// Calls the global function; one that does not exist (any more) is reported by name.
void CallDelayed(const std::string& name) {
  CScriptHost& host = CScriptHost::Instance();
  if (!host.GlobalDefined(name, true)) {
    if (!host.CallsEnded()) CGameLog::Instance().Error("Timer: no script function \"" + name + "\" to call");
    return;
  }
  host.CallFunction(name);
}

void DelayScriptFunctionCall(const std::string& name, float delay, Orrery::Timer* timer) {
  Schedule(
      ChooseTimer(timer, "Timer"), [name] { CallDelayed(name); }, delay, "Timer");
}

void DelayScriptDoString(const std::string& text, float delay, Orrery::Timer* timer) {
  Schedule(
      ChooseTimer(timer, "TimerDoString"), [text] { CScriptHost::Instance().DoString(text); }, delay, "TimerDoString");
}

void DelayGlobalScriptDoString(const std::string& text, float delay) {
  Schedule(
      GlobalTimer(), [text] { CScriptHost::Instance().DoString(text); }, delay, "GTimerDoString");
}

void GTimerPause() {
  if (Orrery::Timer* t = GlobalTimer()) t->SetPaused(true);
}
void GTimerContinue() {
  if (Orrery::Timer* t = GlobalTimer()) t->SetPaused(false);
}
bool GTimerPaused() {
  Orrery::Timer* t = GlobalTimer();
  return t && t->IsPaused();
}
void GTimerClear() {
  if (Orrery::Timer* t = GlobalTimer()) t->Clear();
}

}  // namespace

const script::SDoc kGlobalTimerDocs[] = {
    {"Timer(functionName, delay, timer)",
     "Calls the global function of that name (looked up then) after `delay` "
     "seconds of the timer's time; nil `timer`: the current screen's timer (or the "
     "global one, with a Warning row); a name that is no function then is an "
     "Error row. It runs in the frame after the one that used the delay up, so a call that schedules itself "
     "again comes every `delay` plus one frame (see Timers under the rules scripts can see)."},
    {"TimerDoString(chunk, delay, timer)",
     "Runs the Lua text after `delay` seconds of the timer's time; nil `timer` as "
     "for `Timer`."},
    {"GTimerDoString(chunk, delay)",
     "Runs the Lua text after `delay` seconds on the global timer, which runs across "
     "screens and levels."},
    {"GTimerPause()", "Pauses the global timer: its waiting calls keep their time left."},
    {"GTimerContinue()", "Resumes the global timer."},
    {"GTimerPaused()", "True while the global timer is paused."},
    {"GTimerClear()", "Drops every call waiting on the global timer."},
};

// With the game's script interface, after the class "Timer": the function
// takes the global name, the class stays reachable through timer objects.
void RegisterGlobalTimerFunctions(lua_State* L) {
  using namespace luabind;
  module(L)[
      def("Timer", &DelayScriptFunctionCall),
      def("TimerDoString", &DelayScriptDoString),
      def("GTimerDoString", &DelayGlobalScriptDoString),
      def("GTimerPause", &GTimerPause),
      def("GTimerContinue", &GTimerContinue),
      def("GTimerPaused", &GTimerPaused),
      def("GTimerClear", &GTimerClear)];
  script::Describe(kGlobalTimerDocs);
}
