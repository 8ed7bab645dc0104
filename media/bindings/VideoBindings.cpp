// Script classes "MovieEntity" and "CVideoEntity" with their factories
// "CreateMovieEntity", "CreateVideoEntity" and "CreateStreamVideoEntity". All
// luabind code of the movie and video entities lives here.

#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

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
  // Create writes its reason here when it returns no entity, and that text becomes the thrown
  // message.
  std::string error;
  CVideoEntity* e = CVideoEntity::Create(video, sound, alpha, fromMemory, nullptr, &error);
  // The throw comes before queueing, so a file that fails to open never reaches the entity list.
  if (!e) throw std::runtime_error(error);
  // A list that refuses the entity gets it deleted here, and the script receives nil instead of an
  // error.
  if (!Orrery::QueueIntoEntityList(e)) {
    delete e;
    return nullptr;
  }
  // OnAddedToEngine runs only after the entity is safely in the list.
  e->OnAddedToEngine();
  return e;
}
CVideoEntity* CreateVideoEntity(const std::string& video, const std::string& sound, bool alpha) {
  // fromMemory true: the form the docs describe as reading the file whole into memory.
  return CreateVideo(video, sound, alpha, true);
}
CVideoEntity* CreateStreamVideoEntity(const std::string& video, const std::string& sound, bool alpha) {
  // fromMemory false: the streaming form, which reads the file as it plays.
  return CreateVideo(video, sound, alpha, false);
}

// The one-argument overload sets only the name, so no script object is held.
void Video_SetEndAction(CVideoEntity& e, const std::string& name) { e.SetEndAction(name); }
// The two-argument overload also hands the entity a caller from MakeMethodCaller; that caller
// keeps self referenced for as long as the entity keeps it, and takes the method name only when it
// is called.
void Video_SetEndActionMethod(CVideoEntity& e, const std::string& name, const object& self) {
  e.SetEndAction(name);
  e.SetEndObject(Orrery::MakeMethodCaller(self));
}
// Update and Destroy are bound through free functions that take the entity by reference.
void Video_Update(CVideoEntity& e, float dt) { e.Update(dt); }
void Video_Destroy(CVideoEntity& e) { e.Destroy(); }

// Soft sizes are pixel counts: NaN, infinite numbers and numbers beyond the
// int range are the script's error (before, 3e9 wrapped to a negative size);
// any int is safe for the soft edges' arithmetic (64 bits), values below 1
// count as 1.
void Movie_SetSoftSizeXY(CMovieEntity& e, double x, double y) {
  // The check must come before the cast, because converting a double beyond the int range is
  // undefined in C++. A value in range is truncated toward zero, e.g. 20.9 becomes 20, and -5
  // passes through to be counted as 1.
  script::RequirePixelArguments("MovieEntity:SetSoftSizeXY", {x, y});
  // Both x and y passed the check, so both casts stay in the int range.
  e.SetSoftSizeXY(static_cast<int>(x), static_cast<int>(y));
}
void Video_SetSoftSizeXY(CVideoEntity& e, double x, double y) {
  // The same check under the video's own name, so an error names CVideoEntity:SetSoftSizeXY.
  script::RequirePixelArguments("CVideoEntity:SetSoftSizeXY", {x, y});
  e.SetSoftSizeXY(static_cast<int>(x), static_cast<int>(y));
}

// mode goes through unchanged; the docs map 0, 1 and 2 to red, green and blue.
void Movie_SetAlpha(CMovieEntity& e, bool on, int mode) { e.SetAlpha(on, mode); }
// Lets a script advance the movie by dt on its own, on top of the engine's per-frame update.
void Movie_Update(CMovieEntity& e, float dt) { e.Update(dt); }

// Each key is the script name and argument list of one def in RegisterVideoBindings, and its text
// is what Describe publishes, so a changed binding needs its entry changed as well.
const script::SDoc kVideoDocs[] = {
    {"CreateMovieEntity()", "Makes a movie entity in the engine; start it with `PlayMovie`."},
    {"MovieEntity",
     "Plays an Ogg Theora movie file in the scene (decoded by the engine itself), with its sound from a "
     "separate file; options make its edges soft or a green, red or blue background transparent."},
    {"MovieEntity:PlayMovie(movieFile, soundFile)",
     "Starts the movie and its sound file (\"\" none): 1 it plays, -1 "
     "a movie is playing on it now (nothing changes; after its end or StopMovie it starts), "
     "0 the file cannot be opened or holds no Theora video (Warning row)."},
    {"MovieEntity:Update(dt)", "Advances the movie by dt seconds now (the engine does it every frame)."},
    {"MovieEntity:StopMovie()", "Stops and closes the movie."},
    {"MovieEntity:IsPlaying()", "True while it plays."},
    {"MovieEntity:SetRepeat(repeat)", "true: at its end it starts again."},
    {"MovieEntity:SetAlpha(on, mode)",
     "Colour key: true makes the background of one colour transparent, mode 0 red, 1 "
     "green (the default), 2 blue (more is 2)."},
    {"MovieEntity:SetAlphaSettings(low, boost, high)",
     "The colour key's thresholds, 0..255: a pixel whose key colour "
     "exceeds the mean of the other two by more than `low` (50) turns "
     "transparent by that much plus `boost` (10), wholly over `high` "
     "(200)."},
    {"MovieEntity:SetSoftEdges(soft)", "true: its borders fade to transparent over the soft size."},
    {"MovieEntity:SetSoftSizeXY(x, y)",
     "The widths in pixels of the soft borders, left/right and top/bottom (20 "
     "unless set; below 1 counts as 1); a NaN, infinite or huge number (beyond the int range) is an error."},
    {"MovieEntity:SetUseSfxVolume(sfx)",
     "true (the default): its sound follows the sound volume of the options; false: the music "
     "volume."},
    {"MovieEntity:SetDestroyOnEnd(destroy)",
     "true (the default): at its end the movie is closed and nothing more is drawn (the entity stays "
     "and can play another); false: it stops on its last frame, drawn until `StopMovie`."},
    {"MovieEntity:SetBlendMode(mode)", "Blend bits of its picture: 1 colour added, 2 alpha blending, 4 depth written."},
    {"MovieEntity:GetDuration()",
     "The movie's length in seconds; -1 before a movie was started. Asking does not stop a movie "
     "that plays."},
    {"MovieEntity:GetTimePosition()", "The time of the frame shown, in seconds; 0 without a movie."},
    {"CreateVideoEntity(videoFile, soundFile, alpha)",
     "Makes a video entity in the engine for an Ogg Theora file read "
     "whole into memory; `soundFile` (\"\" none) plays as a sound; "
     "alpha: the right half of each frame is a grey alpha picture. The video is drawn centred on the "
     "entity's position. A file that cannot be played is an error naming it."},
    {"CreateStreamVideoEntity(videoFile, soundFile, alpha)", "As `CreateVideoEntity`, reading the file as it plays."},
    {"CVideoEntity",
     "Plays an Ogg Theora video, decoded ahead on worker threads, as a picture in the scene, with its "
     "sound; at its end it loops, or stops and calls its end action."},
    {"CVideoEntity:PlayVideo()", "Plays (or goes on after `PauseVideo`), with its sound, and shows the entity."},
    {"CVideoEntity:PauseVideo()", "Halts the video and its sound where they are."},
    {"CVideoEntity:StopVideo()", "Goes back to the first frame and pauses there (hidden when hide on stop is on)."},
    {"CVideoEntity:RestartVideo()", "Plays from the beginning."},
    {"CVideoEntity:Update(dt)", "Advances the video by dt seconds now (the engine does it every frame)."},
    {"CVideoEntity:UpdateToNextFrame()",
     "Advances to the next decoded frame; the seconds it advanced (0 when none is "
     "ready)."},
    {"CVideoEntity:SetOnFirstFrame()", "Shows the first frame."},
    {"CVideoEntity:SetOnLastFrame()", "Shows the last frame."},
    {"CVideoEntity:IsDone()", "True once it has played to its end."},
    {"CVideoEntity:SetSoftEdges(soft)",
     "true: the picture's borders fade to transparent over the soft size; false "
     "removes that mask."},
    {"CVideoEntity:SetSoftSizeXY(x, y)",
     "The widths in pixels (at least 1) of the soft borders, and turns soft edges "
     "on; a NaN, infinite or huge number (beyond the int range) is an error."},
    {"CVideoEntity:SetBlendMode(mode)",
     "Blend bits of its picture: 1 colour added, 2 alpha blending, 4 depth written."},
    {"CVideoEntity:SetMask(file)", "Uses the picture file as the mask of its picture."},
    {"CVideoEntity:GetAnimation()", "Its picture (`CAnimation`, still the entity's)."},
    {"CVideoEntity:Seek(seconds)",
     "Moves the video and its sound to that time: before 0 (or NaN) is 0, past the end (1e300, math.huge) the end."},
    {"CVideoEntity:GetDuration()", "Its length in seconds."},
    {"CVideoEntity:GetTimePosition()", "Where it plays, in seconds, from 0 to `GetDuration()`."},
    {"CVideoEntity:IsPlaying()", "True while it plays."},
    {"CVideoEntity:IsPaused()", "True while `PauseVideo` holds it."},
    {"CVideoEntity:SetLoop(loop)", "true: it starts again at its end, and so does its sound."},
    {"CVideoEntity:SetHideOnStop(hide)", "true (the default): it is hidden when stopped or ended."},
    {"CVideoEntity:SetPlaybackSpeed(speed)", "How fast it plays: 1 normal, 2 twice as fast."},
    {"CVideoEntity:SetNumPrecachedFrames(frames)", "How many frames are decoded ahead."},
    {"CVideoEntity:SetNumWorkerThreads(threads)", "How many threads decode videos (shared by every video)."},
    {"CVideoEntity:DestroyVideo()", "Lets the video and its picture go now (the entity stays, showing nothing)."},
    {"CVideoEntity:Destroy()", "Destroys the entity (deleted at the next frame)."},
    {"CVideoEntity:SetAutoDestroy(destroy)", "Kept for older scripts; changes nothing."},
    {"CVideoEntity:SetEndAction(name)", "Calls the global function `name` when the video ends (not when it loops)."},
    {"CVideoEntity:SetEndAction(name, object)", "Calls the method `name` of the script object when the video ends."},
};

}  // namespace

void RegisterVideoBindings(lua_State* L) {
  // One module call registers, in order, the movie factory, MovieEntity, the two video factories
  // and CVideoEntity, with both classes placed directly on CEntity. Some script names differ from
  // their members: IsPaused calls IsVideoPaused, and Destroy goes through Video_Destroy.
  // SetEndAction is defined twice, so luabind picks the name-only or the name-and-object form by
  // the arguments, e.g. e:SetEndAction("done", obj) reaches Video_SetEndActionMethod.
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
          .def("SetSoftSizeXY", &Movie_SetSoftSizeXY)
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
          .def("SetSoftSizeXY", &Video_SetSoftSizeXY)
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
  // The docs are described after the classes are registered, on each call of this function.
  script::Describe(kVideoDocs);
}
