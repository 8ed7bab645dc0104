// Script classes "SoundEntity", "VoiceEntity", "MusicEntity", "AmbientSoundEntity",
// their factories, and the forms of the global "PlayMusic" that call the
// scripts back when the music ends. All luabind code of the sound entities
// lives here.

#include <lauxlib.h>

#include <memory>
#include <string>

#include "script/CheckedPointer.h"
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

// A script object kept by a callback. The reference is dropped when the callback
// goes, and only while the script state still exists (a callback that outlives
// the state leaves nothing to release).
class CScriptObjectRef {
 public:
  explicit CScriptObjectRef(const object& value) : mState(CScriptHost::Instance().GetState()) {
    value.push(mState);
    mRef = luaL_ref(mState, LUA_REGISTRYINDEX);
  }
  ~CScriptObjectRef() {
    CScriptHost* host = *CScriptHost::InstanceSlot();
    if (host != nullptr && host->GetState() == mState) luaL_unref(mState, LUA_REGISTRYINDEX, mRef);
  }
  CScriptObjectRef(const CScriptObjectRef&) = delete;
  CScriptObjectRef& operator=(const CScriptObjectRef&) = delete;

  object Get() const {
    lua_rawgeti(mState, LUA_REGISTRYINDEX, mRef);
    object o{from_stack(mState, -1)};
    lua_pop(mState, 1);
    return o;
  }

 private:
  lua_State* mState;
  int mRef;
};

template <class T>
T* Create(const std::string& name) {
  T* e = new T(name);
  if (Orrery::QueueIntoEntityList(e)) {
    e->CEntity::OnAddedToEngine();
    return e;
  }
  delete e;
  return nullptr;
}

void Music_Play(CMusicEntity& e, bool fade) { e.PlayMusic(fade); }
void Music_PlayFunction(CMusicEntity& e, bool fade, const std::string& function) {
  e.PlayMusic(fade, Orrery::MakeFunctionEndCallback(function));
}
void Music_PlayMethod(CMusicEntity& e, bool fade, const std::string& method, const object& self) {
  e.PlayMusic(fade, Orrery::MakeMethodEndCallback(method, self));
}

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

void RegisterSoundEntities(lua_State* L) {
  module(L)[
      SoundMethods<CSoundEntity, bases<CEntity>>("SoundEntity"),
      SoundMethods<CVoiceEntity, bases<CSoundEntity>>("VoiceEntity"),
      def("CreateSoundEntity", &Create<CSoundEntity>),
      def("CreateVoiceEntity", &Create<CVoiceEntity>)];
}

void RegisterMusicEntities(lua_State* L) {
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
}

// The forms of "PlayMusic" with an end callback; the two-argument form is the
// engine's global audio functions'. Overloads of one name chain in luabind.
void RegisterMusicCallbacks(lua_State* L) {
  module(L)[def("PlayMusic", &PlayMusicFunction), def("PlayMusic", &PlayMusicMethod)];
}

}  // namespace

void RegisterAudioEntityBindings(lua_State* L) {
  RegisterSoundEntities(L);
  RegisterMusicEntities(L);
  RegisterMusicCallbacks(L);
}

namespace Orrery {

std::function<void()> MakeFunctionEndCallback(const std::string& function) {
  return [function] { CScriptHost::Instance().CallFunction(function); };
}

std::function<void()> MakeMethodEndCallback(const std::string& method, const luabind::object& self) {
  std::function<void(const std::string&)> call = MakeMethodCaller(self);
  return [call, method] { call(method); };
}

std::function<void(const std::string&)> MakeMethodCaller(const luabind::object& self) {
  auto ref = std::make_shared<CScriptObjectRef>(self);
  return [ref](const std::string& method) {
    object target = ref->Get();
    CScriptHost::Instance().CallMethod(target, method);
  };
}

}  // namespace Orrery
