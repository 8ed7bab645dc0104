// The scripts' global audio functions. Every one forwards to one operation of
// the engine's audio manager; the operations they need are gathered in the
// namespace `manager` below, the one place that changes with the manager.
#include "framework/bindings/AudioScriptFunctions.h"

#include <cmath>
#include <limits>
#include <string>

#include <luabind/luabind.hpp>

#include "framework/Engine.h"
#include "framework/bindings/FrameworkBindings.h"
#include "media/core/AudioManager.h"
#include "platform/audio/Mixer.h"
#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"

// Plain double division, e.g. 441000 frames at rate 44100 give 10.0 seconds; frames are not
// clamped to the stream's length.
double MusicFramesToSeconds(int64_t frames, int rate) {
  // A zero or negative rate reads as 0 seconds, not as an infinite or negative time.
  if (rate <= 0) return 0.0;
  return static_cast<double>(frames) / static_cast<double>(rate);
}

int64_t MusicSecondsToFrame(double seconds, int rate) {
  // The negated test sends NaN to frame 0 as well as zero and negative times, since NaN > 0.0 is
  // false.
  if (rate <= 0 || !(seconds > 0.0)) return 0;
  // A partial frame is dropped: 1.5 seconds at 44100 is frame 66150, and 0.9 seconds at rate 1 is
  // frame 0.
  const double frames = std::trunc(seconds * static_cast<double>(rate));
  // 9.2e18 lies just under the int64 maximum (about 9.22e18); larger values, +infinity included,
  // would not fit the cast and give the largest frame instead.
  if (frames >= 9.2e18) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(frames);
}

namespace {

// --- what these functions need of the audio manager ----------------------------
namespace manager {

// A snapshot of a music stream taken by GetMusicStream: the values are read once and do not follow
// the playing stream.
struct SMusicStream {
  int64_t length = 0;    // sample frames
  int64_t position = 0;  // sample frames
  int rate = 0;          // frames per second
};

// Free functions taking the manager first, so LoadOnce below can take a loaded test and a loader
// of the same kind as plain function pointers.
void PlaySound(CAudioManager& a, const std::string& name, bool cyclic) { a.PlaySound(name, cyclic); }
void PlayMusic(CAudioManager& a, const std::string& name, bool fade) { a.PlayMusic(name, fade); }
void PlayAmbientSound(CAudioManager& a, const std::string& name, bool fade) { a.PlayAmbientSound(name, fade); }
void StopMusic(CAudioManager& a, const std::string& name, bool fade) { a.StopMusic(name, fade); }
void StopMusicNow(CAudioManager& a, const std::string& name) { a.StopMusicNow(name); }
void StopAmbientSound(CAudioManager& a, const std::string& name, bool fade) { a.StopAmbientSound(name, fade); }
void StopAmbientSoundNow(CAudioManager& a, const std::string& name) { a.StopAmbientSoundNow(name); }
bool IsSoundLoaded(CAudioManager& a, const std::string& name) { return a.IsSoundLoaded(name); }
bool IsMusicLoaded(CAudioManager& a, const std::string& name) { return a.IsMusicLoaded(name); }
bool IsVoiceLoaded(CAudioManager& a, const std::string& name) { return a.IsVoiceLoaded(name); }
bool IsAmbientSoundLoaded(CAudioManager& a, const std::string& name) { return a.IsAmbientSoundLoaded(name); }
// Volume passes straight through; the script-facing loaders below always give 1.0.
bool LoadSound(CAudioManager& a, const std::string& name, const std::string& file, float volume) {
  return a.LoadSound(name, file, volume);
}
bool LoadMusic(CAudioManager& a, const std::string& name, const std::string& file, float volume) {
  return a.LoadMusic(name, file, volume);
}
bool LoadVoice(CAudioManager& a, const std::string& name, const std::string& file, float volume) {
  return a.LoadVoice(name, file, volume);
}
bool LoadAmbientSound(CAudioManager& a, const std::string& name, const std::string& file, float volume) {
  return a.LoadAmbientSound(name, file, volume);
}
void RemoveSound(CAudioManager& a, const std::string& name) { a.RemoveSound(name); }
std::string GetCurrentMusicTrackName(CAudioManager& a) { return a.GetCurrentMusicTrackName(); }
std::string GetCurrentAmbientSoundTrackName(CAudioManager& a) { return a.GetCurrentAmbientSoundTrackName(); }
// The stream of the named music track; false when the track or its stream is missing.
bool GetMusicStream(CAudioManager& a, const std::string& name, SMusicStream& out) {
  // A missing track and a track with no sound both give a null stream, so either returns false
  // with out left untouched.
  auto track = a.GetMusicTrack(name);
  auto stream = track ? track->GetSound() : nullptr;
  if (!stream) return false;
  // Length and position stay in sample frames here; the script-facing functions turn them into
  // seconds with the stream's own rate.
  out.length = stream->GetLength();
  out.position = stream->GetPosition();
  out.rate = stream->GetSampleRate();
  return true;
}
void SetMusicStreamPosition(CAudioManager& a, const std::string& name, int64_t frame) {
  auto track = a.GetMusicTrack(name);
  auto stream = track ? track->GetSound() : nullptr;
  // Only a seekable stream is moved; otherwise nothing happens and no error is reported. The frame
  // is not clamped to the length.
  if (stream && stream->IsSeekable()) stream->SetPosition(frame);
}

}  // namespace manager

// The engine's audio manager; null before the engine has made one.
CAudioManager* Audio() {
  // Looked up on every call rather than kept, so a script function called before the engine or its
  // manager exists gets its default result.
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetAudioManager() : nullptr;
}

void PlaySound(const std::string& name) {
  // Always non-cyclic: a script's PlaySound plays the sound once.
  if (CAudioManager* a = Audio()) manager::PlaySound(*a, name, false);
}
void PlayMusic(const std::string& name, bool fade) {
  if (CAudioManager* a = Audio()) manager::PlayMusic(*a, name, fade);
}
void PlayAmbientSound(const std::string& name, bool fade) {
  if (CAudioManager* a = Audio()) manager::PlayAmbientSound(*a, name, fade);
}
void StopMusic(const std::string& name, bool fade) {
  // fade picks between two manager operations: the fading stop, always called with true, or
  // StopMusicNow.
  CAudioManager* a = Audio();
  if (a == nullptr) return;
  if (fade)
    manager::StopMusic(*a, name, true);
  else
    manager::StopMusicNow(*a, name);
}
void StopAmbientSound(const std::string& name, bool fade) {
  // The same choice for ambient sound: fading stop with true, StopAmbientSoundNow without a fade.
  CAudioManager* a = Audio();
  if (a == nullptr) return;
  if (fade)
    manager::StopAmbientSound(*a, name, true);
  else
    manager::StopAmbientSoundNow(*a, name);
}

// A name that is loaded already is not loaded again (even from another file).
bool LoadOnce(bool (*isLoaded)(CAudioManager&, const std::string&),
              bool (*load)(CAudioManager&, const std::string&, const std::string&, float), const std::string& name,
              const std::string& file) {
  // The loaded test short-circuits: load runs only for a new name. E.g. LoadSound("door", "a.ogg")
  // and then LoadSound("door", "b.ogg") keep a.ogg and return true both times, if the first load
  // succeeded.
  CAudioManager* a = Audio();
  // No engine or audio manager: false, and nothing is loaded.
  if (a == nullptr) return false;
  return isLoaded(*a, name) || load(*a, name, file, 1.0f);
}
// Each loader pairs the loaded test and the load of one kind of sound.
bool LoadSound(const std::string& name, const std::string& file) {
  return LoadOnce(&manager::IsSoundLoaded, &manager::LoadSound, name, file);
}
bool LoadMusic(const std::string& name, const std::string& file) {
  return LoadOnce(&manager::IsMusicLoaded, &manager::LoadMusic, name, file);
}
bool LoadVoice(const std::string& name, const std::string& file) {
  return LoadOnce(&manager::IsVoiceLoaded, &manager::LoadVoice, name, file);
}
bool LoadAmbientSound(const std::string& name, const std::string& file) {
  return LoadOnce(&manager::IsAmbientSoundLoaded, &manager::LoadAmbientSound, name, file);
}
bool IsAmbientSoundLoaded(const std::string& name) {
  CAudioManager* a = Audio();
  // False as well when there is no audio manager.
  return a != nullptr && manager::IsAmbientSoundLoaded(*a, name);
}
void RemoveSound(const std::string& name) {
  CAudioManager* a = Audio();
  // Only a name that IsSoundLoaded reports is removed; any other name is a no-op.
  if (a != nullptr && manager::IsSoundLoaded(*a, name)) manager::RemoveSound(*a, name);
}
std::string GetCurrentMusicTrackName() {
  CAudioManager* a = Audio();
  // An empty string when there is no audio manager, the same as no current music.
  return a ? manager::GetCurrentMusicTrackName(*a) : std::string();
}
std::string GetCurrentAmbientSoundTrackName() {
  CAudioManager* a = Audio();
  return a ? manager::GetCurrentAmbientSoundTrackName(*a) : std::string();
}

// The current music's stream; false when there is no current music.
bool CurrentMusicStream(std::string& name, manager::SMusicStream& stream) {
  CAudioManager* a = Audio();
  if (a == nullptr) return false;
  // name is filled even when the stream lookup then fails.
  name = manager::GetCurrentMusicTrackName(*a);
  // An empty name means no current music, and the stream is then not looked up.
  return !name.empty() && manager::GetMusicStream(*a, name, stream);
}
double GetCurrentMusicTrackDuration() {
  std::string name;
  manager::SMusicStream stream;
  // E.g. 441000 frames at 44100 give 10.0 seconds; no manager, no music, no stream or a rate of 0
  // gives 0.
  return CurrentMusicStream(name, stream) ? MusicFramesToSeconds(stream.length, stream.rate) : 0.0;
}
double GetCurrentMusicTrackPosition() {
  std::string name;
  manager::SMusicStream stream;
  // The same conversion for the play position: 88200 frames at 44100 read 2.0 seconds.
  return CurrentMusicStream(name, stream) ? MusicFramesToSeconds(stream.position, stream.rate) : 0.0;
}
void SetCurrentMusicTrackPosition(double seconds) {
  std::string name;
  manager::SMusicStream stream;
  // CurrentMusicStream succeeds only with a non-null Audio(), which the dereference relies on.
  // Seconds map to frames at the current track's own rate, e.g. 2.5 seconds at 48000 is frame
  // 120000.
  if (CurrentMusicStream(name, stream))
    manager::SetMusicStreamPosition(*Audio(), name, MusicSecondsToFrame(seconds, stream.rate));
}

// Sounds are loaded under a name first; a name that was never loaded plays
// nothing and says nothing (the reference warns about it).
const script::SDoc kAudioFunctionDocs[] = {
    {"PlaySound(name)",
     "Plays the sound loaded under `name` once; a name never loaded plays nothing, with no log row."},
    {"PlayMusic(name, fade)",
     "Stops the current music (fading with fade true) and plays the music loaded under `name` "
     "in a loop as the current music; a name never loaded plays nothing."},
    {"PlayAmbientSound(name, fade)", "As `PlayMusic`, for the ambient sound loaded under `name`."},
    {"StopMusic(name, fade)", "Stops the music of that name: fading out with fade true, at once with false."},
    {"StopAmbientSound(name, fade)",
     "Stops the ambient sound of that name: fading out with fade true, at once with "
     "false."},
    {"LoadSound(name, file)",
     "Loads a sound file (read whole) under a name for `PlaySound` and sound entities; true "
     "when loaded (a name loaded before is kept, even from another file), false when the file "
     "cannot be read (log row); true without a sound device."},
    {"LoadMusic(name, file)", "Loads a music file (streamed) under a name, as `LoadSound`."},
    {"LoadVoice(name, file)", "Loads a voice file (read whole) under a name, as `LoadSound`."},
    {"LoadAmbientSound(name, file)", "Loads an ambient sound file (streamed) under a name, as `LoadSound`."},
    {"IsAmbientSoundLoaded(name)", "True when an ambient sound is loaded under the name."},
    {"RemoveSound(name)", "Unloads the sound of that name; call `ReleaseTrack` on its sound entities first."},
    {"GetCurrentMusicTrackName()", "The current music's name; \"\" for none."},
    {"GetCurrentAmbientSoundTrackName()", "The current ambient sound's name; \"\" for none."},
    {"GetCurrentMusicTrackDuration()", "The current music's length in seconds; 0 for none."},
    {"GetCurrentMusicTrackPosition()", "Where the current music plays, in seconds; 0 for none."},
    {"SetCurrentMusicTrackPosition(seconds)", "Moves the current music to that time."},
};

}  // namespace

// Only the wrappers above are bound, never the manager itself, so every script call goes through
// the engine check in Audio().
void RegisterAudioFunctions(lua_State* L) {
  using namespace luabind;
  module(L)[def("PlaySound", &PlaySound), def("PlayMusic", &PlayMusic), def("PlayAmbientSound", &PlayAmbientSound),
            def("StopMusic", &StopMusic), def("StopAmbientSound", &StopAmbientSound), def("LoadSound", &LoadSound),
            def("LoadMusic", &LoadMusic), def("LoadVoice", &LoadVoice), def("LoadAmbientSound", &LoadAmbientSound),
            def("IsAmbientSoundLoaded", &IsAmbientSoundLoaded), def("RemoveSound", &RemoveSound),
            def("GetCurrentMusicTrackName", &GetCurrentMusicTrackName),
            def("GetCurrentAmbientSoundTrackName", &GetCurrentAmbientSoundTrackName),
            def("GetCurrentMusicTrackDuration", &GetCurrentMusicTrackDuration),
            def("GetCurrentMusicTrackPosition", &GetCurrentMusicTrackPosition),
            def("SetCurrentMusicTrackPosition", &SetCurrentMusicTrackPosition)];
  // The doc rows sit next to the bindings; a function added to the module needs a row in
  // kAudioFunctionDocs too.
  script::Describe(kAudioFunctionDocs);
}
