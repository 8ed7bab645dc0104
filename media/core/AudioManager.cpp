/*
 * Keeps four owning lists of tracks by kind and routes load, find, remove, play and stop calls by
 * name to them, each gated on a device being present. Loading opens a stream on the device's
 * mixer, logs a failure, wraps the stream in a track that holds a back pointer to this manager,
 * and appends it. PlayAsCurrent and StopAllOfName keep the weak current-music and current-ambient
 * slots in step with what plays. Update walks a copy of all four lists so that track callbacks may
 * change them, and damage found in streams is logged once per file path.
 */
#include "media/core/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"

// Only CTrack's constructor and destructor change it here, so it counts detached tracks still held
// elsewhere, unlike TrackCount.
int gTrackCount = 0;

namespace {

// The NaN test must come first: every comparison with NaN is false, so NaN would pass both bounds
// and be returned. Examples: 1.7 gives 1, -0.2 gives 0.
float Clamp01(float v) {
  if (std::isnan(v) || v < 0.0f) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

template <class T>
std::shared_ptr<T> First(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  for (const auto& t : list)
    if (t->GetName() == name) return t;
  return nullptr;
}

template <class T>
void RemoveAll(std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  // The matching tracks move to the tail and the others keep their order; each is detached before
  // erasing, so a holder that still shares it sees a silent track whose updates do nothing.
  auto gone = std::stable_partition(list.begin(), list.end(), [&](const auto& t) { return t->GetName() != name; });
  for (auto it = gone; it != list.end(); ++it) (*it)->Detach();
  list.erase(gone, list.end());
}

template <class T>
void DetachAll(std::vector<std::shared_ptr<T>>& list) {
  // Detaching first matters because outside holders may keep the object alive after the clear.
  for (auto& t : list) t->Detach();
  list.clear();
}

}  // namespace

CAudioManager::CAudioManager() {
  mSounds.reserve(512);
  mMusic.reserve(16);
  mAmbient.reserve(64);
  mVoices.reserve(64);
  // 656 is the sum of the four reservations above (512+16+64+64), so Update's snapshot fits
  // without growing at those sizes.
  mSnapshot.reserve(656);
}

CAudioManager::~CAudioManager() {
  // Tracks are stopped and detached while the device they play on still exists.
  ReleaseAllTracks();
  mDevice.reset();
}

void CAudioManager::SetDevice(std::unique_ptr<lux::audio::CAudioDevice> device) {
  // Tracks opened on the old device are dropped before it goes; without a device the lists are
  // already empty, because Load adds nothing then.
  ReleaseAllTracks();
  mDevice = std::move(device);
}

void CAudioManager::ReleaseAllTracks() {
  if (!mDevice) return;
  DetachAll(mSounds);
  DetachAll(mMusic);
  DetachAll(mAmbient);
  DetachAll(mVoices);
}

template <class T>
bool CAudioManager::Load(std::vector<std::shared_ptr<T>>& list, const char* failure, bool streamed,
                         const std::string& name, const std::string& file, float volume) {
  // No device counts as success, so callers go on silently and nothing is added.
  if (!mDevice) return true;
  std::string reason;
  std::shared_ptr<lux::audio::CStream> stream = mDevice->Mixer().OpenSound(file, streamed, &reason);
  if (!stream) {
    // For example, failure "Can't load music", file "a.ogg" and reason "x" give "Can't load music.
    // file = a.ogg (x)"; an empty reason drops the parenthesis.
    CGameLog::Instance().Warning(std::string(failure) + ". " + "file" + " = " + file +
                                 (reason.empty() ? std::string() : " (" + reason + ")"));
    return false;
  }
  // Damage that is already known when the file opens is reported at once.
  ReportDamage(*stream);
  // The track keeps this as a raw pointer until Detach clears it.
  auto track = std::make_shared<T>(name, stream, this, stream->GetSampleRate());
  track->SetVolume(Clamp01(volume));
  list.push_back(std::move(track));
  return true;
}

bool CAudioManager::LoadSound(const std::string& name, const std::string& file, float volume) {
  return Load(mSounds, "Can't load sound", false, name, file, volume);
}
bool CAudioManager::LoadMusic(const std::string& name, const std::string& file, float volume) {
  return Load(mMusic, "Can't load music", true, name, file, volume);
}
bool CAudioManager::LoadAmbientSound(const std::string& name, const std::string& file, float volume) {
  return Load(mAmbient, "Can't load ambiend sound", true, name, file, volume);
}
bool CAudioManager::LoadVoice(const std::string& name, const std::string& file, float volume) {
  return Load(mVoices, "Can't load sound", false, name, file, volume);
}

std::shared_ptr<SOLVFramework::CSoundTrack> CAudioManager::FindSound(const std::string& name) const {
  return mDevice ? First(mSounds, name) : nullptr;
}
std::shared_ptr<SOLVFramework::CMusicTrack> CAudioManager::FindMusic(const std::string& name) const {
  return mDevice ? First(mMusic, name) : nullptr;
}
std::shared_ptr<SOLVFramework::CAmbientSoundTrack> CAudioManager::FindAmbientSound(const std::string& name) const {
  return mDevice ? First(mAmbient, name) : nullptr;
}
std::shared_ptr<SOLVFramework::CVoiceTrack> CAudioManager::FindVoice(const std::string& name) const {
  return mDevice ? First(mVoices, name) : nullptr;
}

void CAudioManager::RemoveSound(const std::string& name) {
  if (mDevice) RemoveAll(mSounds, name);
}
void CAudioManager::RemoveMusic(const std::string& name) {
  if (mDevice) RemoveAll(mMusic, name);
}
void CAudioManager::RemoveAmbientSound(const std::string& name) {
  if (mDevice) RemoveAll(mAmbient, name);
}
void CAudioManager::RemoveVoice(const std::string& name) {
  if (mDevice) RemoveAll(mVoices, name);
}

void CAudioManager::PlaySound(const std::string& name, bool cyclic) {
  // Only the first track of the name plays, while StopSound below stops every track of that name.
  if (auto t = FindSound(name)) t->Play(cyclic);
}

void CAudioManager::StopSound(const std::string& name) {
  if (!mDevice) return;
  for (const auto& t : mSounds)
    if (t->GetName() == name) t->Stop();
}

namespace {

// The named track replaces the current one of its kind: the current one stops
// (fading out with `fading`), the named one plays and becomes current. A name
// that is not loaded changes nothing.
template <class T>
void PlayAsCurrent(const std::shared_ptr<T>& found, std::weak_ptr<T>& current, bool fading,
                   SOLVFramework::CMusicTrack::EndCallback onEnd) {
  if (!found) return;
  // The lock fails when the current track was removed, and then there is nothing to stop.
  if (auto playing = current.lock()) {
    playing->SetFading(fading);
    playing->Stop();
  }
  found->SetFading(fading);
  found->Play(std::move(onEnd));
  current = found;
}

// Every track of the name stops; the current slot is cleared when there was one.
template <class T>
void StopAllOfName(const std::vector<std::shared_ptr<T>>& list, std::weak_ptr<T>& current, const std::string& name,
                   bool fading) {
  bool any = false;
  for (const auto& t : list) {
    if (t->GetName() != name) continue;
    t->SetFading(fading);
    t->Stop();
    any = true;
  }
  // A name with no loaded track leaves the slot as it was.
  if (any) current.reset();
}

}  // namespace

void CAudioManager::PlayMusic(const std::string& name, bool fading, EndCallback onEnd) {
  PlayAsCurrent(FindMusic(name), mCurrentMusic, fading, std::move(onEnd));
}

void CAudioManager::StopMusic(const std::string& name, bool fading) {
  if (mDevice) StopAllOfName(mMusic, mCurrentMusic, name, fading);
}

void CAudioManager::StopMusicNow(const std::string& name) {
  // Fading is forced off so the stream stops now; PlayMusic sets the flag again on the next play.
  if (auto t = FindMusic(name)) {
    t->SetFading(false);
    t->Stop();
    mCurrentMusic.reset();
  }
}

// Ambient tracks never get an end callback.
void CAudioManager::PlayAmbientSound(const std::string& name, bool fading) {
  // An empty callback makes CMusicTrack::Play put the stream on repeat.
  PlayAsCurrent(FindAmbientSound(name), mCurrentAmbient, fading, EndCallback());
}

void CAudioManager::StopAmbientSound(const std::string& name, bool fading) {
  if (mDevice) StopAllOfName(mAmbient, mCurrentAmbient, name, fading);
}

// Unlike StopMusicNow, the current ambient track stays set.
void CAudioManager::StopAmbientSoundNow(const std::string& name) {
  if (auto t = FindAmbientSound(name)) {
    t->SetFading(false);
    t->Stop();
  }
}

void CAudioManager::PauseCurrentMusic() {
  if (!mDevice) return;
  if (auto t = mCurrentMusic.lock()) t->Pause();
}

void CAudioManager::ResumeCurrentMusic() {
  if (!mDevice) return;
  if (auto t = mCurrentMusic.lock()) t->Resume();
}

std::string CAudioManager::GetCurrentMusicTrackName() const {
  // Gives an empty string when nothing is current or the current track was removed.
  auto t = mCurrentMusic.lock();
  return t ? t->GetName() : std::string();
}

std::string CAudioManager::GetCurrentAmbientSoundTrackName() const {
  auto t = mCurrentAmbient.lock();
  return t ? t->GetName() : std::string();
}

void CAudioManager::SetSoundVolume(float volume) { mSoundVolume = Clamp01(volume); }
void CAudioManager::SetMusicVolume(float volume) { mMusicVolume = Clamp01(volume); }
void CAudioManager::SetVoiceVolume(float volume) { mVoiceVolume = Clamp01(volume); }
// NaN fails the comparison as well, so 0, negatives and NaN all become 0.01.
void CAudioManager::SetFadeSpeed(float speed) { mFadeSpeed = speed >= 0.01f ? speed : 0.01f; }

void CAudioManager::Update(float dt) {
  if (!mDevice) return;
  // A snapshot: end callbacks may load, play and remove tracks while we walk.
  mSnapshot.clear();
  // The shared copies keep tracks alive if a callback removes them during the walk; a removed
  // track is detached, so its Update returns early.
  mSnapshot.insert(mSnapshot.end(), mMusic.begin(), mMusic.end());
  mSnapshot.insert(mSnapshot.end(), mAmbient.begin(), mAmbient.end());
  mSnapshot.insert(mSnapshot.end(), mSounds.begin(), mSounds.end());
  mSnapshot.insert(mSnapshot.end(), mVoices.begin(), mVoices.end());
  for (size_t i = 0; i < mSnapshot.size(); ++i) {
    mSnapshot[i]->Update(dt);
    if (lux::audio::CStream* stream = mSnapshot[i]->Stream()) ReportDamage(*stream);
  }
  // Clearing drops the extra references, so tracks removed during the walk can be destroyed.
  mSnapshot.clear();
}

void CAudioManager::ReportDamage(lux::audio::CStream& stream) {
  const std::string why = stream.TakeDamage();
  // An empty reason means no damage. A path already in the set returns quietly, so each file warns
  // once for this manager's life, across all tracks and streams.
  if (why.empty() || !mDamagedFiles.insert(stream.Path()).second) return;
  CGameLog::Instance().Warning("Sound file is damaged; it plays only what can be decoded. file = " + stream.Path() +
                               " (" + why + ")");
}

int CAudioManager::TrackCount() const {
  // Counts only the tracks in the lists.
  return static_cast<int>(mSounds.size() + mMusic.size() + mAmbient.size() + mVoices.size());
}
