/*
 * Ties scene entities to tracks that the audio manager owns. Each constructor looks its track up
 * once, by name, through one of the manager's Find methods, and keeps only a weak pointer to it.
 * Every later call goes through Track(), which is null once the track has expired or lost its
 * manager, so the method then does nothing or returns the fallback given to Ask. Sound and voice
 * entities keep cyclic, suspended and stopped flags that Update reads each frame, while music and
 * ambient entities forward straight to the track.
 */
#include "media/audio/SoundEntities.h"

#include "framework/Engine.h"
#include "media/core/AudioManager.h"
#include "platform/audio/Mixer.h"

namespace Orrery {

using SOLVFramework::CMusicTrack;
using SOLVFramework::CSoundTrack;

// Null without an engine, so an entity built then has no manager and no track.
CAudioManager* EngineAudioManager() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetAudioManager() : nullptr;
}

namespace {

CAudioManager* Or(CAudioManager* audio) { return audio ? audio : EngineAudioManager(); }

template <class T, class Find>
std::weak_ptr<T> Lookup(const std::string& name, CAudioManager* audio, Find find) {
  // An empty name or no manager gives an empty weak pointer without asking the manager, so that
  // entity's Track() is always null.
  if (name.empty() || !audio) return {};
  return (audio->*find)(name);
}

// The track while the manager still has it.
template <class T>
std::shared_ptr<T> Live(const std::weak_ptr<T>& weak) {
  auto t = weak.lock();
  // A track that is still alive but whose GetManager() is null counts as gone, the same as an
  // expired pointer.
  return (t && t->GetManager()) ? t : nullptr;
}

// A getter of the track, or the entity's answer without one.
template <class T, class R>
R Ask(const std::shared_ptr<T>& t, R (SOLVFramework::CTrack::*get)() const, R otherwise) {
  // Without a track the caller's fallback comes back, e.g. IsFadeOnPlay answers true and
  // GetDuration 0.
  return t ? ((*t).*get)() : otherwise;
}

// Entities that only make sound never enter the render list.
void MakeSilentEntity(SOLVFramework::CEntity& e) {
  e.SetVisible(false);
  e.UpdateRenderState();
}

}  // namespace

// ---------------------------------------------------------------------------
// Sound and voice entities

CSoundEntity::CSoundEntity(const std::string& trackName, CAudioManager* audio)
    : CSoundEntity(trackName, Or(audio), Lookup<CSoundTrack>(trackName, Or(audio), &CAudioManager::FindSound)) {}

// mAudio may be null without an engine; GroupVolume then answers 1, so the track gets the entity's
// own volume unscaled.
CSoundEntity::CSoundEntity(const std::string& trackName, CAudioManager* audio, std::weak_ptr<CSoundTrack> track)
    : mTrackName(trackName), mAudio(audio), mTrack(std::move(track)) {
  MakeSilentEntity(*this);
}

CSoundEntity::~CSoundEntity() {
  // A track that was removed (or removed and loaded again under the name) is
  // not this entity's any more: only the very track it played is stopped.
  if (auto t = Track()) t->Stop();
}

std::shared_ptr<CSoundTrack> CSoundEntity::Track() const { return Live(mTrack); }

float CSoundEntity::GroupVolume() const { return mAudio ? mAudio->GetSoundVolume() : 1.0f; }

void CSoundEntity::Update(float /*dt*/) {
  auto t = Track();
  // mStopped starts true, so a new entity does nothing here until PlaySound; the screen's pause
  // (mSuspended) and StopSound or PauseSound also keep it idle.
  if (!t || mSuspended || mStopped) return;
  // A cyclic sound that has run out is started again here, so it loops only while Update is being
  // called.
  if (!t->IsPlaying() && mCyclic) t->Play(false);
  // Pushed every frame so a change of the options' sound volume reaches a playing sound; e.g. own
  // volume 0.5 with group 0.8 sends 0.4.
  t->SetVolume(mVolume * GroupVolume());
}

void CSoundEntity::Stop() {
  auto t = Track();
  // Only a playing sound is suspended; it halts through the sound object's Stop, not the track's
  // Stop that StopSound uses, and mSuspended records it for Go.
  if (t && t->IsPlaying()) {
    if (auto s = t->GetSound()) s->Stop();
    mSuspended = true;
  }
}

void CSoundEntity::Go() {
  auto t = Track();
  // A sound that StopSound or PauseSound stopped while it was suspended is not restarted, and its
  // mSuspended stays set.
  if (t && mSuspended && !mStopped) {
    t->Play(false);
    mSuspended = false;
  }
}

void CSoundEntity::SetVolume(float v) {
  // An equal value changes nothing; e.g. SetVolume(1) on a new entity returns here, because
  // mVolume starts at 1, outside the clamped range.
  if (v == mVolume) return;
  if (!(v >= 0.001f)) v = 0.001f;  // NaN too
  // Clamp examples: 1.5 becomes 0.999 and -2 becomes 0.001; the track then gets that value times
  // GroupVolume().
  if (v > 0.999f) v = 0.999f;
  mVolume = v;
  if (auto t = Track()) t->SetVolume(v * GroupVolume());
}

void CSoundEntity::PlaySound(bool cyclic) {
  auto t = Track();
  if (!t) return;
  // Clearing mStopped lets Update run again; without a track none of the flags change.
  t->Play(false);
  mStopped = false;
  mCyclic = cyclic;
}

void CSoundEntity::StopSound() {
  auto t = Track();
  if (!t) return;
  t->Stop();
  // Update then no longer restarts a cyclic sound, and Go leaves it alone.
  mStopped = true;
}

void CSoundEntity::PauseSound() {
  auto t = Track();
  if (!t) return;
  t->Pause();
  mStopped = true;
}

void CSoundEntity::SetFadeOnPlay(bool on) {
  if (auto t = Track()) t->SetFadeOnPlay(on);
}
void CSoundEntity::SetFadeOnStop(bool on) {
  if (auto t = Track()) t->SetFadeOnStop(on);
}
void CSoundEntity::SetFadingRate(float rate) {
  if (auto t = Track()) t->SetFadingRate(rate);
}
void CSoundEntity::SetFading(bool on) {
  if (auto t = Track()) t->SetFading(on);
}
bool CSoundEntity::IsFading() const { return Ask(Track(), &SOLVFramework::CTrack::IsFading, false); }
bool CSoundEntity::IsFadeOnPlay() const { return Ask(Track(), &SOLVFramework::CTrack::IsFadeOnPlay, true); }
bool CSoundEntity::IsFadeOnStop() const { return Ask(Track(), &SOLVFramework::CTrack::IsFadeOnStop, true); }
void CSoundEntity::SetStreamResetOnPlay(bool on) {
  if (auto t = Track()) t->SetStreamResetOnPlay(on);
}
float CSoundEntity::GetFadingRate() const { return Ask(Track(), &SOLVFramework::CTrack::GetFadingRate, 1.0f); }
float CSoundEntity::GetDuration() const { return Ask(Track(), &SOLVFramework::CTrack::GetDuration, 0.0f); }
float CSoundEntity::GetPosition() const { return Ask(Track(), &SOLVFramework::CTrack::GetPosition, 0.0f); }
void CSoundEntity::SetPosition(float seconds) {
  if (auto t = Track()) t->SetPositionSeconds(seconds);
}
bool CSoundEntity::IsPlaying() const { return Ask(Track(), &SOLVFramework::CTrack::IsPlaying, false); }

// The voice is found through FindVoice and cast up to a sound track; lock() gives the strong
// pointer the cast needs, and a voice that is not found stays null through the cast, leaving the
// entity without a track.
CVoiceEntity::CVoiceEntity(const std::string& trackName, CAudioManager* audio)
    : CSoundEntity(trackName, Or(audio),
                   std::static_pointer_cast<CSoundTrack>(
                       Lookup<SOLVFramework::CVoiceTrack>(trackName, Or(audio), &CAudioManager::FindVoice).lock())) {
  // At construction the voice gets its own volume alone; only SetVolume multiplies in
  // GetVoiceVolume().
  if (auto t = Track()) t->SetVolume(mVolume);
}

float CVoiceEntity::GroupVolume() const { return mAudio ? mAudio->GetVoiceVolume() : 1.0f; }

void CVoiceEntity::Update(float /*dt*/) {
  auto t = Track();
  if (!t || mSuspended || mStopped) return;
  if (!t->IsPlaying() && mCyclic) t->Play(false);
}

// ---------------------------------------------------------------------------
// Music and ambient-sound entities

CMusicEntity::CMusicEntity(const std::string& trackName, CAudioManager* audio)
    : CMusicEntity(trackName, Lookup<CMusicTrack>(trackName, Or(audio), &CAudioManager::FindMusic)) {}

CMusicEntity::CMusicEntity(const std::string& trackName, std::weak_ptr<CMusicTrack> track)
    : mTrackName(trackName), mTrack(std::move(track)) {
  MakeSilentEntity(*this);
}

CMusicEntity::~CMusicEntity() {
  if (auto t = Track()) {
    // Fading is turned off before Stop, so the track stops without a fade-out when the entity
    // goes.
    t->SetFading(false);
    t->Stop();
  }
}

std::shared_ptr<CMusicTrack> CMusicEntity::Track() const { return Live(mTrack); }

void CMusicEntity::PlayMusic(bool fade, EndCallback onEnd) {
  auto t = Track();
  if (!t) return;  // the callback is dropped with it
  // The fading flag is set before Play so the start already uses it; the flag stays on the track
  // after this call.
  t->SetFading(fade);
  t->Play(std::move(onEnd));
}

void CMusicEntity::StopMusic(bool fade) {
  if (auto t = Track()) {
    t->SetFading(fade);
    t->Stop();
  }
}

void CMusicEntity::PauseMusic() {
  if (auto t = Track()) t->Pause();
}
void CMusicEntity::SetVolume(float v) {
  if (auto t = Track()) t->SetVolume(v);
}
float CMusicEntity::GetVolume() const { return Ask(Track(), &SOLVFramework::CTrack::GetVolume, 0.0f); }
void CMusicEntity::SetFadingRate(float rate) {
  if (auto t = Track()) t->SetFadingRate(rate);
}
float CMusicEntity::GetFadingRate() const { return Ask(Track(), &SOLVFramework::CTrack::GetFadingRate, 1.0f); }
float CMusicEntity::GetDuration() const { return Ask(Track(), &SOLVFramework::CTrack::GetDuration, 0.0f); }
bool CMusicEntity::IsFading() const { return Ask(Track(), &SOLVFramework::CTrack::IsFading, false); }
bool CMusicEntity::IsPlaying() const { return Ask(Track(), &SOLVFramework::CTrack::IsPlaying, false); }

// Found through FindAmbientSound and cast to a music track; a name that is not found leaves the
// entity without a track.
CAmbientSoundEntity::CAmbientSoundEntity(const std::string& trackName, CAudioManager* audio)
    : CMusicEntity(trackName,
                   std::static_pointer_cast<CMusicTrack>(
                       Lookup<SOLVFramework::CAmbientSoundTrack>(trackName, Or(audio), &CAudioManager::FindAmbientSound)
                           .lock())) {}

}  // namespace Orrery
