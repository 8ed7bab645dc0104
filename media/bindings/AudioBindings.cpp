// Script classes "SoundEntity", "VoiceEntity", "MusicEntity", "AmbientSoundEntity",
// their factories, and the forms of the global "PlayMusic" that call the
// scripts back when the music ends. All luabind code of the sound entities
// lives here.

#include <lauxlib.h>

#include <memory>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "media/audio/SoundEntities.h"
#include "media/bindings/MediaBindings.h"
#include "media/bindings/ScriptEndCallback.h"
#include "media/core/AudioManager.h"

using namespace luabind;
using Orrery::CAmbientSoundEntity;
using Orrery::CMusicEntity;
using Orrery::CSoundEntity;
using Orrery::CVoiceEntity;
using SOLVFramework::CEntity;

namespace {

// A script object kept by a callback (a music's or a video's end call). The
// reference is dropped when the callback goes, or by the host before the state
// closes (script/ScriptValueKeeper.h): a callback that outlives the state
// holds nothing, and its object reads as nil.
class CScriptObjectRef : public CScriptValueKeeper {
 public:
  // Takes the host's current state once; with none, no reference is taken and Get returns nil. The
  // value is pushed and luaL_ref pops it into the registry, returning the id that keeps the object
  // alive.
  explicit CScriptObjectRef(const object& value) : mState(CScriptHost::Instance().GetState()) {
    if (mState == nullptr) return;
    value.push(mState);
    mRef = luaL_ref(mState, LUA_REGISTRYINDEX);
  }
  // Releases the id through the same checks that the host's drop before closing the state goes
  // through.
  ~CScriptObjectRef() override { DropScriptValue(mState); }
  // Not copyable, since two copies would release one registry id twice; MakeMethodCaller shares a
  // single instance through a shared_ptr instead.
  CScriptObjectRef(const CScriptObjectRef&) = delete;
  CScriptObjectRef& operator=(const CScriptObjectRef&) = delete;

  object Get() const {
    // Without an id, or after the drop, the object reads as nil.
    if (mRef == LUA_NOREF) return object();
    // The registry value is pushed, wrapped in an object, then popped, so the Lua stack is left as
    // it was.
    lua_rawgeti(mState, LUA_REGISTRYINDEX, mRef);
    object o{from_stack(mState, -1)};
    lua_pop(mState, 1);
    return o;
  }

 private:
  void DropScriptValue(lua_State* L) override {
    // Only the state that the reference was taken in is acted on; a drop for another state, or a
    // second drop, does nothing.
    if (mRef == LUA_NOREF || L != mState) return;
    // luaL_unref runs only while a host exists and still holds this same state; otherwise the id
    // is only forgotten.
    CScriptHost* host = *CScriptHost::InstanceSlot();
    if (host != nullptr && host->GetState() == mState) luaL_unref(mState, LUA_REGISTRYINDEX, mRef);
    // Clearing the id makes Get and any later drop no-ops, so the id is released at most once.
    mRef = LUA_NOREF;
  }

  // The state the reference belongs to, and the only state DropScriptValue acts on.
  lua_State* mState;
  // LUA_NOREF while nothing is held: before a state existed, or after the drop.
  int mRef = LUA_NOREF;
};

// Shared by the four audio factories; each builds its entity and hands it to the engine's entity
// list.
template <class T>
T* Create(const std::string& name) {
  // Built with the name alone, so the lookup goes to the engine's audio manager; a name never
  // loaded still yields an entity, just without a track.
  T* e = new T(name);
  // On success the engine list takes the entity and the script gets the pointer. OnAddedToEngine
  // is called qualified, through CEntity, so the base version runs even where a derived class
  // overrides it.
  if (Orrery::QueueIntoEntityList(e)) {
    e->CEntity::OnAddedToEngine();
    return e;
  }
  // When queueing fails, the entity is deleted here and the script gets nil.
  delete e;
  return nullptr;
}

// Three free functions give MusicEntity:PlayMusic its overloads: without a callback the music
// repeats; the other two play it once and then call back.
void Music_Play(CMusicEntity& e, bool fade) { e.PlayMusic(fade); }
// The callback stores only the function's name.
void Music_PlayFunction(CMusicEntity& e, bool fade, const std::string& function) {
  e.PlayMusic(fade, Orrery::MakeFunctionEndCallback(function));
}
// self stays referenced for as long as the callback exists.
void Music_PlayMethod(CMusicEntity& e, bool fade, const std::string& method, const object& self) {
  e.PlayMusic(fade, Orrery::MakeMethodEndCallback(method, self));
}

// Without an engine audio manager nothing plays and no callback is made, so the script is never
// called back.
void PlayMusicFunction(const std::string& name, bool fade, const std::string& function) {
  if (CAudioManager* a = Orrery::EngineAudioManager())
    a->PlayMusic(name, fade, Orrery::MakeFunctionEndCallback(function));
}
void PlayMusicMethod(const std::string& name, bool fade, const std::string& method, const object& self) {
  if (CAudioManager* a = Orrery::EngineAudioManager())
    a->PlayMusic(name, fade, Orrery::MakeMethodEndCallback(method, self));
}

// Sound and voice entities share their script methods.
template <class T, class B>
class_<T, B> SoundMethods(const char* name) {
  // The member pointers are CSoundEntity's and serve both classes. SetVolume is virtual and reads
  // the virtual GroupVolume, so on a VoiceEntity it scales by the voice volume rather than the
  // sound volume.
  return class_<T, B>(name)
      .def("PlaySound", &CSoundEntity::PlaySound)
      .def("StopSound", &CSoundEntity::StopSound)
      .def("PauseSound", &CSoundEntity::PauseSound)
      .def("SetVolume", &CSoundEntity::SetVolume)
      .def("SetCyclic", &CSoundEntity::SetCyclic)
      .def("SetFadeOnPlay", &CSoundEntity::SetFadeOnPlay)
      .def("SetFadeOnStop", &CSoundEntity::SetFadeOnStop)
      .def("SetFadingRate", &CSoundEntity::SetFadingRate)
      .def("SetFading", &CSoundEntity::SetFading)
      .def("IsFading", &CSoundEntity::IsFading)
      .def("IsFadeOnPlay", &CSoundEntity::IsFadeOnPlay)
      .def("IsFadeOnStop", &CSoundEntity::IsFadeOnStop)
      .def("SetStreamResetOnPlay", &CSoundEntity::SetStreamResetOnPlay)
      .def("GetFadingRate", &CSoundEntity::GetFadingRate)
      .def("GetDuration", &CSoundEntity::GetDuration)
      .def("GetPosition", &CSoundEntity::GetPosition)
      .def("SetPosition", &CSoundEntity::SetPosition)
      .def("IsPlaying", &CSoundEntity::IsPlaying)
      .def("ReleaseTrack", &CSoundEntity::ReleaseTrack);
}

// The methods that "SoundEntity" and "VoiceEntity" both bind, for either class.
#define LUMARIS_SOUND_METHOD_DOCS(C)                                                                                 \
  {C ":PlaySound(cyclic)",                                                                                           \
   "Plays the sound from where it stands (the start, or where `PauseSound` left it); cyclic: "                       \
   "it starts again whenever it has run out."},                                                                      \
      {C ":StopSound()", "Stops the sound (fading out when its fading is on) and rewinds it."},                      \
      {C ":PauseSound()", "Halts the sound where it is; `PlaySound` goes on from there."},                           \
      {C ":SetVolume(volume)",                                                                                       \
       "Its own volume, kept within 0.001..0.999, times the sound (voice) volume of the "                            \
       "options."},                                                                                                  \
      {C ":SetCyclic(cyclic)", "true: the sound starts again whenever it has run out."},                             \
      {C ":SetFadeOnPlay(fade)", "true: with fading on, the sound fades in when played."},                           \
      {C ":SetFadeOnStop(fade)", "true: with fading on, the sound fades out when stopped."},                         \
      {C ":SetFadingRate(rate)", "How fast it fades: the volume changes by rate per second (at least 0.01)."},       \
      {C ":SetFading(fading)", "Turns fading on or off for this sound (shared by every user of the sound's name)."}, \
      {C ":IsFading()", "True when fading is on; false without a sound."},                                           \
      {C ":IsFadeOnPlay()", "True when it fades in on play; true without a sound."},                                 \
      {C ":IsFadeOnStop()", "True when it fades out on stop; true without a sound."},                                \
      {C ":SetStreamResetOnPlay(reset)", "true: every play starts the sound from its beginning."},                   \
      {C ":GetFadingRate()", "Its fading rate per second; 1 without a sound."},                                      \
      {C ":GetDuration()", "Its length in seconds; 0 without a sound."},                                             \
      {C ":GetPosition()", "Where it plays, in seconds from its start; 0 without a sound."},                         \
      {C ":SetPosition(seconds)", "Moves the sound to that time when it can seek; otherwise nothing."},              \
      {C ":IsPlaying()", "True while it plays; false without a sound."}, {                                           \
    C ":ReleaseTrack()", "Forgets the sound (it stays loaded); every method then does nothing."                      \
  }

// The shared method docs are expanded once per class: the macro joins its prefix to each key by
// string literal concatenation, e.g. "VoiceEntity" ":IsPlaying()" becomes
// "VoiceEntity:IsPlaying()".
const script::SDoc kSoundEntityDocs[] = {
    {"SoundEntity",
     "An entity that plays one sound loaded with `LoadSound`, by its name; put it under a screen and the "
     "screen's pause halts it. It draws nothing."},
    LUMARIS_SOUND_METHOD_DOCS("SoundEntity"),
    {"VoiceEntity", "A sound entity for a voice loaded with `LoadVoice` (the voice volume of the options)."},
    LUMARIS_SOUND_METHOD_DOCS("VoiceEntity"),
    {"CreateSoundEntity(name)",
     "Makes a sound entity in the engine for the sound loaded under `name` (`LoadSound`); "
     "a name never loaded gives an entity that plays nothing, with no log row."},
    {"CreateVoiceEntity(name)",
     "Makes a voice entity in the engine for the voice loaded under `name` (`LoadVoice`); a "
     "name never loaded plays nothing."},
};
#undef LUMARIS_SOUND_METHOD_DOCS

// VoiceEntity is declared on SoundEntity, so a script can pass a voice entity wherever a sound
// entity is taken.
void RegisterSoundEntities(lua_State* L) {
  module(L)[
      SoundMethods<CSoundEntity, bases<CEntity>>("SoundEntity"),
      SoundMethods<CVoiceEntity, bases<CSoundEntity>>("VoiceEntity"),
      def("CreateSoundEntity", &Create<CSoundEntity>),
      def("CreateVoiceEntity", &Create<CVoiceEntity>)];
  script::Describe(kSoundEntityDocs);
}

const script::SDoc kMusicEntityDocs[] = {
    {"MusicEntity",
     "An entity for one music loaded with `LoadMusic`: it plays beside the current music without "
     "changing it; pausing the entity does not pause the music."},
    {"MusicEntity:PlayMusic(fade)", "Plays the music in a loop; fade: it fades in."},
    {"MusicEntity:PlayMusic(fade, functionName)",
     "Plays the music once and then calls the global function of that "
     "name."},
    {"MusicEntity:PlayMusic(fade, methodName, object)",
     "Plays the music once and then calls that method of the script "
     "object."},
    {"MusicEntity:StopMusic(fade)", "Stops the music (fading out with fade true) and drops its end call."},
    {"MusicEntity:PauseMusic()", "Halts the music where it is."},
    {"MusicEntity:SetVolume(volume)", "The music's own volume, 0..1, times the music volume of the options."},
    {"MusicEntity:SetFadingRate(rate)", "How fast it fades: volume change per second (at least 0.01)."},
    {"MusicEntity:GetFadingRate()", "Its fading rate; 1 without a music."},
    {"MusicEntity:GetDuration()", "Its length in seconds; 0 without a music."},
    {"MusicEntity:IsFading()", "True when fading is on; false without a music."},
    {"MusicEntity:IsPlaying()", "True while it plays; false without a music."},
    {"AmbientSoundEntity",
     "An entity for one ambient sound loaded with `LoadAmbientSound`, played in a loop beside "
     "the current ambient sound."},
    {"AmbientSoundEntity:PlayAmbientSound(fade)", "Plays it in a loop; fade: it fades in."},
    {"AmbientSoundEntity:StopAmbientSound(fade)", "Stops it, fading out with fade true."},
    {"AmbientSoundEntity:PauseAmbientSound()", "Halts it where it is."},
    {"AmbientSoundEntity:SetVolume(volume)", "Its own volume, 0..1, times the sound volume of the options."},
    {"AmbientSoundEntity:GetVolume()", "Its own volume; 0 without a sound."},
    {"AmbientSoundEntity:SetFadingRate(rate)", "How fast it fades: volume change per second (at least 0.01)."},
    {"AmbientSoundEntity:GetFadingRate()", "Its fading rate; 1 without a sound."},
    {"AmbientSoundEntity:IsFading()", "True when fading is on; false without a sound."},
    {"AmbientSoundEntity:IsPlaying()", "True while it plays; false without a sound."},
    {"CreateMusicEntity(name)",
     "Makes a music entity in the engine for the music loaded under `name` (`LoadMusic`); a "
     "name never loaded plays nothing."},
    {"CreateAmbientSoundEntity(name)",
     "Makes an ambient-sound entity in the engine for the sound loaded under `name` "
     "(`LoadAmbientSound`); a name never loaded plays nothing."},
};

void RegisterMusicEntities(lua_State* L) {
  // The three PlayMusic defs form one overloaded method, and luabind picks Music_Play,
  // Music_PlayFunction or Music_PlayMethod by the arguments; e.g. (true, "onEnd") reaches the
  // function form. The ambient class's lambdas carry a unary + so that they become plain function
  // pointers for def.
  module(L)[
      class_<CMusicEntity, bases<CEntity>>("MusicEntity")
          .def("PlayMusic", &Music_Play)
          .def("PlayMusic", &Music_PlayFunction)
          .def("PlayMusic", &Music_PlayMethod)
          .def("StopMusic", &CMusicEntity::StopMusic)
          .def("PauseMusic", &CMusicEntity::PauseMusic)
          .def("SetVolume", &CMusicEntity::SetVolume)
          .def("SetFadingRate", &CMusicEntity::SetFadingRate)
          .def("GetFadingRate", &CMusicEntity::GetFadingRate)
          .def("GetDuration", &CMusicEntity::GetDuration)
          .def("IsFading", &CMusicEntity::IsFading)
          .def("IsPlaying", &CMusicEntity::IsPlaying),
      // Derived from "CEntity" for the scripts: its methods name their class.
      class_<CAmbientSoundEntity, bases<CEntity>>("AmbientSoundEntity")
          .def("PlayAmbientSound", +[](CAmbientSoundEntity& e, bool fade) { e.PlayAmbientSound(fade); })
          .def("StopAmbientSound", +[](CAmbientSoundEntity& e, bool fade) { e.StopAmbientSound(fade); })
          .def("PauseAmbientSound", +[](CAmbientSoundEntity& e) { e.PauseAmbientSound(); })
          .def("SetVolume", +[](CAmbientSoundEntity& e, float v) { e.SetVolume(v); })
          .def("GetVolume", +[](const CAmbientSoundEntity& e) { return e.GetVolume(); })
          .def("SetFadingRate", +[](CAmbientSoundEntity& e, float r) { e.SetFadingRate(r); })
          .def("GetFadingRate", +[](const CAmbientSoundEntity& e) { return e.GetFadingRate(); })
          .def("IsFading", +[](const CAmbientSoundEntity& e) { return e.IsFading(); })
          .def("IsPlaying", +[](const CAmbientSoundEntity& e) { return e.IsPlaying(); }),
      def("CreateMusicEntity", &Create<CMusicEntity>),
      def("CreateAmbientSoundEntity", &Create<CAmbientSoundEntity>)];
  script::Describe(kMusicEntityDocs);
}

// The forms of "PlayMusic" with an end callback; the two-argument form is the
// engine's global audio functions'. Overloads of one name chain in luabind.
const script::SDoc kMusicCallbackDocs[] = {
    {"PlayMusic(name, fade, functionName)",
     "Makes the music loaded under `name` the current music (stopping the one "
     "before), plays it once and then calls the global function of that name."},
    {"PlayMusic(name, fade, methodName, object)",
     "As the three-argument form, calling that method of the script "
     "object at the end."},
};

void RegisterMusicCallbacks(lua_State* L) {
  // Both forms with a callback join the engine's global PlayMusic; a call with three or four
  // arguments lands here, e.g. PlayMusic("theme", true, "onEnd") reaches PlayMusicFunction.
  module(L)[def("PlayMusic", &PlayMusicFunction), def("PlayMusic", &PlayMusicMethod)];
  script::Describe(kMusicCallbackDocs);
}

}  // namespace

void RegisterAudioEntityBindings(lua_State* L) {
  // Sound entities, then music entities, then the global callback forms; each group registers its
  // classes first and then describes its docs.
  RegisterSoundEntities(L);
  RegisterMusicEntities(L);
  RegisterMusicCallbacks(L);
}

namespace Orrery {

std::function<void()> MakeFunctionEndCallback(const std::string& function) {
  // The name is copied into the callback and is handed to the host only when the music ends.
  return [function] { CScriptHost::Instance().CallFunction(function); };
}

std::function<void()> MakeMethodEndCallback(const std::string& method, const luabind::object& self) {
  // Built on MakeMethodCaller, so the object is held the same way; only the method name is fixed
  // here.
  std::function<void(const std::string&)> call = MakeMethodCaller(self);
  return [call, method] { call(method); };
}

std::function<void(const std::string&)> MakeMethodCaller(const luabind::object& self) {
  // The reference lives in a shared_ptr, so every copy of the returned function shares one
  // registry id, released when the last copy is destroyed.
  auto ref = std::make_shared<CScriptObjectRef>(self);
  return [ref](const std::string& method) {
    // After the state has closed, or once the reference has been dropped, target is nil, and
    // CallMethod receives that nil.
    object target = ref->Get();
    CScriptHost::Instance().CallMethod(target, method);
  };
}

}  // namespace Orrery
