// Script classes "MovieEntity" and "CVideoEntity" with their factories
// "CreateMovieEntity", "CreateVideoEntity" and "CreateStreamVideoEntity". All
// luabind code of the movie and video entities lives here.

#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "media/bindings/MediaBindings.h"
#include "media/bindings/ScriptEndCallback.h"
#include "media/video/MovieEntity.h"
#include "media/video/VideoEntity.h"

using namespace luabind;
using Orrery::CVideoEntity;
using SOLVFramework::CEntity;
using SOLVFramework::CMovieEntity;

namespace {

// A video that cannot be played is the calling script's error, naming the file
// ("Can't open video file: ..."): no entity is made.
CVideoEntity* CreateVideo(const std::string& video, const std::string& sound, bool alpha, bool fromMemory) {
  std::string error;
  CVideoEntity* e = CVideoEntity::Create(video, sound, alpha, fromMemory, nullptr, &error);
  if (!e) throw std::runtime_error(error);
  if (!Orrery::QueueIntoEntityList(e)) {
    delete e;
    return nullptr;
  }
  e->OnAddedToEngine();
  return e;
}
CVideoEntity* CreateVideoEntity(const std::string& video, const std::string& sound, bool alpha) {
  return CreateVideo(video, sound, alpha, true);
}
CVideoEntity* CreateStreamVideoEntity(const std::string& video, const std::string& sound, bool alpha) {
  return CreateVideo(video, sound, alpha, false);
}

void Video_SetEndAction(CVideoEntity& e, const std::string& name) { e.SetEndAction(name); }
void Video_SetEndActionMethod(CVideoEntity& e, const std::string& name, const object& self) {
  e.SetEndAction(name);
  e.SetEndObject(Orrery::MakeMethodCaller(self));
}
void Video_Update(CVideoEntity& e, float dt) { e.Update(dt); }
void Video_Destroy(CVideoEntity& e) { e.Destroy(); }

void Movie_SetAlpha(CMovieEntity& e, bool on, int mode) { e.SetAlpha(on, mode); }
void Movie_Update(CMovieEntity& e, float dt) { e.Update(dt); }

}  // namespace

void RegisterVideoBindings(lua_State* L) {
  module(L)[
      def("CreateMovieEntity", &SOLVFramework::CreateMovieEntity),
      class_<CMovieEntity, bases<CEntity>>("MovieEntity")
          .def("PlayMovie", &CMovieEntity::PlayMovie)
          .def("Update", &Movie_Update)
          .def("StopMovie", &CMovieEntity::StopMovie)
          .def("IsPlaying", &CMovieEntity::IsPlaying)
          .def("SetRepeat", &CMovieEntity::SetRepeat)
          .def("SetAlpha", &Movie_SetAlpha)
          .def("SetAlphaSettings", &CMovieEntity::SetAlphaSettings)
          .def("SetSoftEdges", &CMovieEntity::SetSoftEdges)
          .def("SetSoftSizeXY", &CMovieEntity::SetSoftSizeXY)
          .def("SetUseSfxVolume", &CMovieEntity::SetUseSfxVolume)
          .def("SetDestroyOnEnd", &CMovieEntity::SetDestroyOnEnd)
          .def("SetBlendMode", &CMovieEntity::SetBlendMode)
          .def("GetDuration", &CMovieEntity::GetDuration)
          .def("GetTimePosition", &CMovieEntity::GetTimePosition),
      def("CreateVideoEntity", &CreateVideoEntity),
      def("CreateStreamVideoEntity", &CreateStreamVideoEntity),
      class_<CVideoEntity, bases<CEntity>>("CVideoEntity")
          .def("PlayVideo", &CVideoEntity::PlayVideo)
          .def("PauseVideo", &CVideoEntity::PauseVideo)
          .def("StopVideo", &CVideoEntity::StopVideo)
          .def("RestartVideo", &CVideoEntity::RestartVideo)
          .def("Update", &Video_Update)
          .def("UpdateToNextFrame", &CVideoEntity::UpdateToNextFrame)
          .def("SetOnFirstFrame", &CVideoEntity::SetOnFirstFrame)
          .def("SetOnLastFrame", &CVideoEntity::SetOnLastFrame)
          .def("IsDone", &CVideoEntity::IsDone)
          .def("SetSoftEdges", &CVideoEntity::SetSoftEdges)
          .def("SetSoftSizeXY", &CVideoEntity::SetSoftSizeXY)
          .def("SetBlendMode", &CVideoEntity::SetBlendMode)
          .def("SetMask", &CVideoEntity::SetMask)
          .def("GetAnimation", &CVideoEntity::GetAnimation)
          .def("Seek", &CVideoEntity::Seek)
          .def("GetDuration", &CVideoEntity::GetDuration)
          .def("GetTimePosition", &CVideoEntity::GetTimePosition)
          .def("IsPlaying", &CVideoEntity::IsPlaying)
          .def("IsPaused", &CVideoEntity::IsVideoPaused)
          .def("SetLoop", &CVideoEntity::SetLoop)
          .def("SetHideOnStop", &CVideoEntity::SetHideOnStop)
          .def("SetPlaybackSpeed", &CVideoEntity::SetPlaybackSpeed)
          .def("SetNumPrecachedFrames", &CVideoEntity::SetNumPrecachedFrames)
          .def("SetNumWorkerThreads", &CVideoEntity::SetNumWorkerThreads)
          .def("DestroyVideo", &CVideoEntity::DestroyVideo)
          .def("Destroy", &Video_Destroy)
          .def("SetAutoDestroy", &CVideoEntity::SetAutoDestroy)
          .def("SetEndAction", &Video_SetEndAction)
          .def("SetEndAction", &Video_SetEndActionMethod)
  ];
}
