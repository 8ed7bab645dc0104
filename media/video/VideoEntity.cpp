#include "media/video/VideoEntity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "framework/Engine.h"
#include "media/audio/SoundEntities.h"
#include "media/core/AudioManager.h"
#include "media/video/VideoPicture.h"
#include "platform/video/ColourConvert.h"
#include "platform/video/VideoKit.h"
#include "script/ScriptHost.h"

namespace Orrery {
namespace {

constexpr int kWaitTries = 300;

LUX* Lux() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetLux() : nullptr;
}

std::function<float()>& FrameRateSource() {
  static std::function<float()> source;
  return source;
}

float MeasuredFrameRate() {
  if (FrameRateSource()) return FrameRateSource()();
  LUX* lux = Lux();
  return lux ? lux->GetFramesPerSecond() : 60.0f;
}

void SleepOneMs() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// A start of the kit's workers that fell short is reported; videos go on with
// the workers that did start.
void ReportWorkerStart(const lux::video::CVideoManager& manager) {
  if (!manager.StartFailure().empty()) CGameLog::Instance().Warning(manager.StartFailure());
}

}  // namespace

void CVideoEntity::SetFrameRateSource(std::function<float()> source) { FrameRateSource() = std::move(source); }

CVideoEntity* CVideoEntity::Create(const std::string& videoFile, const std::string& soundFile, bool alpha,
                                   bool fromMemory, CAudioManager* audio, std::string* error) {
  auto* e = new CVideoEntity();
  e->mAudio = audio;
  std::string reason;
  if (!e->Open(videoFile, soundFile, alpha, fromMemory, reason)) {
    delete e;
    if (error)
      *error = reason;
    else
      CGameLog::Instance().Warning(reason);
    return nullptr;
  }
  return e;
}

bool CVideoEntity::Open(const std::string& videoFile, const std::string& soundFile, bool alpha, bool fromMemory,
                        std::string& error) {
  mVideoFile = videoFile;
  mSoundFile = soundFile;
  mAlpha = alpha;
  lux::video::CVideoManager* manager = lux::video::CVideoManager::Instance();
  if (!manager) {
    manager = lux::video::CVideoManager::Create(mWorkers);
    ReportWorkerStart(*manager);
  }
  auto source =
      fromMemory ? lux::video::CDataSource::LoadFile(videoFile) : lux::video::CDataSource::OpenFile(videoFile);
  if (!source) {
    error = "Can't open video file: " + videoFile;
    return false;
  }
  mClip = manager->CreateClip(std::move(source), mPrecached, &error);
  if (!mClip) return false;
  mWidth = alpha ? mClip->Width() / 2 : mClip->Width();
  mHeight = mClip->Height();
  mPicture.reset(CAnimation::CreateEmpty(mWidth, mHeight));
  mPicture->SetHotSpot(mWidth * 0.5f, mHeight * 0.5f);

  if (!soundFile.empty()) {
    if (CAudioManager* audio = Audio()) {
      if (!audio->IsSoundLoaded(soundFile)) audio->LoadSound(soundFile, soundFile, 1.0f);
      mSound = new CSoundEntity(soundFile, audio);
      mSound->AttachTo(this);
      mSound->SetOwnerObject(this);
    }
  }
  return true;
}

CAudioManager* CVideoEntity::Audio() const { return mAudio ? mAudio : EngineAudioManager(); }

CVideoEntity::~CVideoEntity() {
  delete mSound;
  mSound = nullptr;
  DestroyVideo();
}

const lux::video::SVideoFrame* CVideoEntity::WaitForFrame() {
  const lux::video::SVideoFrame* frame = mClip->NextFrame();
  for (int i = 0; !frame && i < kWaitTries; ++i) {
    SleepOneMs();
    mClip->UpdateToNextFrame();
    frame = mClip->NextFrame();
  }
  return frame;
}

void CVideoEntity::CopyFrame(const lux::video::SVideoFrame* frame) {
  LUX* lux = Lux();
  HTEXTURE texture = mPicture ? mPicture->GetTextureHandle().Get() : nullptr;
  if (!frame || !lux || !texture) return;
  // The texture's part of the frame: with alpha, the left half, whose alpha is
  // the right half.
  SOLVFramework::SVideoPictureOptions options;
  int width = std::min(mWidth, lux->Gfx_GetTextureWidth(texture));
  if (mAlpha) {
    width = std::min(width, frame->width - mWidth);
    options.alphaOffset = mWidth;
  } else {
    width = std::min(width, frame->width);
  }
  const int height = std::min(std::min(mHeight, frame->height), lux->Gfx_GetTextureHeight(texture));
  lux::video::SPlane planes[3];
  frame->Planes(planes);
  SOLVFramework::ShowVideoPicture(texture, planes, frame->chroma, frame->x, frame->y, width, height, options);
}

void CVideoEntity::PlayVideo() {
  if (mDestroyed) return;
  mPlaying = true;
  mVideoPaused = false;
  mSoundSuspended = false;
  if (!mSoundFile.empty())
    if (CAudioManager* audio = Audio()) audio->PlaySound(mSoundFile, mLoop);
  mClip->Play();
  Show();
  if (!mFrameShown) {
    mFrameShown = true;
    CopyFrame(WaitForFrame());
  }
}

void CVideoEntity::StopSound() {
  if (mSound) mSound->StopSound();
}

void CVideoEntity::PauseVideo() {
  if (mDestroyed) return;
  mVideoPaused = true;
  mPlaying = false;
  mSoundSuspended = false;
  mClip->Pause();
  if (mSound && mSound->HasTrack()) mSound->PauseSound();
}

void CVideoEntity::RestartVideo() {
  if (mDestroyed) return;
  if (mFrameShown) {
    mClip->Restart();
    StopSound();
  }
  PlayVideo();
}

void CVideoEntity::StopVideo() {
  if (mDestroyed) return;
  RestartVideo();
  mFrameShown = true;
  CopyFrame(WaitForFrame());
  PauseVideo();
  if (mHideOnStop) Hide();
}

float CVideoEntity::UpdateToNextFrame() { return mDestroyed ? 0.0f : mClip->UpdateToNextFrame(); }

void CVideoEntity::SetOnFirstFrame() {
  if (mDestroyed) return;
  mFrameShown = true;
  CopyFrame(WaitForFrame());
}

void CVideoEntity::SetOnLastFrame() {
  if (mDestroyed) return;
  // The queue holds at most its length (the frames asked for, within its byte
  // bound): a script's count near the int range neither overflows the sum nor
  // counts the loop.
  const int64_t pops = static_cast<int64_t>(mClip->QueueLength()) + 10;
  for (int64_t i = 0; i < pops; ++i) mClip->PopFrame();
  // The last frame's time from the clip's own frame span: (count - 1) / Fps()
  // with the rate rounded to a whole number lay within an earlier frame for a
  // rate such as 30000/1001. The clip seeks there before its first look for a
  // ready frame: a clip decoding on this thread (no worker threads) has the
  // frame after the popped ones ready at once, which was shown instead.
  const double t = mClip->LastFrameTime();
  mClip->Seek(t);
  const lux::video::SVideoFrame* frame = mClip->NextFrame();
  for (int i = 0; !frame && i < kWaitTries; ++i) {
    mClip->Seek(t);
    mClip->UpdateToNextFrame();
    SleepOneMs();
    frame = mClip->NextFrame();
  }
  CopyFrame(frame);
}

bool CVideoEntity::IsDone() { return mDestroyed || mClip->IsDone(); }

void CVideoEntity::Update(float dt) {
  if (!mPlaying || mDestroyed) return;
  float step = dt;
  if (mSkipped) {
    step = dt + mSkippedTime;
    mSkipped = false;
    mSkippedTime = 0.0f;
  } else if (MeasuredFrameRate() < 24.0f) {
    mSkipped = true;
    mSkippedTime += dt;
    return;
  }
  mClip->Update(step);
  if (const lux::video::SVideoFrame* frame = mClip->NextFrame()) {
    CopyFrame(frame);
    mClip->PopFrame();
  }
  if (!mClip->IsDone()) return;
  if (mLoop) {
    mClip->Restart();
    return;
  }
  if (mHideOnStop) Hide();
  mPlaying = false;
  mClip->Pause();
  if (!mSoundFile.empty()) StopSound();
  if (!mEndAction.empty()) {
    // The end action may set another end action on this video (or its method's
    // object): the call runs on copies, not on the members it replaces.
    const std::string action = mEndAction;
    if (mEndObject) {
      const std::function<void(const std::string&)> call = mEndObject;
      call(action);
    } else {
      CScriptHost::Instance().CallFunction(action);
    }
  }
}

void CVideoEntity::Render() {
  if (!mFrameShown || !mPicture || mDestroyed || !IsVisible()) return;
  const float opacity = GetScrOpacity();
  if (!(opacity > 0.0f)) return;
  const uint32_t alpha = static_cast<uint32_t>(std::trunc(255.0f * std::min(opacity, 1.0f)));
  mPicture->SetVertexColor((alpha << 24) | 0x00FFFFFFu, -1);
  mPicture->DrawTransformed(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX(), GetScrScaleY());
}

void CVideoEntity::Stop() {
  CEntity::Stop();
  if (!mPlaying || mSoundSuspended || !mSound) return;
  // The track is paused, not only halted: a looping track would otherwise start
  // itself again at the audio manager's next update. A sound that has played out
  // stays silent at the resume.
  if (auto track = mSound->GetTrack(); track && (track->IsPlaying() || track->IsCyclic())) {
    track->Pause();
    mSoundSuspended = true;
  }
}

void CVideoEntity::Go() {
  CEntity::Go();
  if (!mSoundSuspended) return;
  mSoundSuspended = false;
  // Resumed where it halted, and repeating again when the video loops.
  if (auto track = mSound ? mSound->GetTrack() : nullptr; track && mPlaying) track->Play(mLoop);
}

void CVideoEntity::SetSoftEdges(bool on) {
  if (mDestroyed || !mPicture) return;
  if (on) {
    ApplySoftEdges();
  } else if (!mPicture->GetMaskHandle().IsEmpty()) {
    mPicture->DeleteMask();
  }
}

void CVideoEntity::SetSoftSizeXY(int x, int y) {
  mSoftX = std::max(1, x);
  mSoftY = std::max(1, y);
  SetSoftEdges(true);
}

void CVideoEntity::ApplySoftEdges() {
  LUX* lux = Lux();
  HTEXTURE texture = mPicture->GetTextureHandle().Get();
  if (!lux || !texture) return;
  const int rowWidth = lux->Gfx_GetTextureWidth(texture);
  if (mPicture->GetMaskHandle().IsEmpty())
    mPicture->CreateMaskTexture(0.0f, 0.0f, static_cast<float>(rowWidth), static_cast<float>(mHeight));
  HTEXTURE mask = mPicture->GetMaskHandle().Get();
  uint32_t* bits = mask ? lux->Gfx_LockTexture(mask, false) : nullptr;
  if (!bits) return;
  // The mask may be one the script gave the picture (SetMask), of any size:
  // only its own pixels are written, at most the frame's rows and the texture
  // row's width (the rows past a smaller mask were written past its end).
  const int maskStride = lux->Gfx_GetTextureWidth(mask);
  const int rows = std::min(mHeight, lux->Gfx_GetTextureHeight(mask));
  // Distances and sizes in 64 bits: the soft sizes are any int from 1 up (a
  // script's 65536 by 65536 made sx * sy 0 in 32 bits, and the division by it
  // ended the program); W - sx of such sizes lies far left of the picture.
  const int64_t W = mWidth, H = mHeight, sx = std::max(1, mSoftX), sy = std::max(1, mSoftY);
  const float fx = 255.0f / static_cast<float>(sx), fy = 255.0f / static_cast<float>(sy);
  for (int y = 0; y < rows; ++y) {
    uint32_t* row = bits + static_cast<size_t>(y) * maskStride;
    for (int x = 0; x < std::min(rowWidth, maskStride); ++x) {
      uint32_t alpha = 255;
      if (x < W && y < H) {
        const bool left = x <= sx, right = x >= W - sx, top = y <= sy, bottom = y >= H - sy;
        if ((left || right) && (top || bottom)) {
          // Within the picture both distances are at most the soft sizes, so
          // the share is at most 255; their product with 255 may need more
          // than 64 bits for sizes near the int range.
          const int64_t dx = std::clamp<int64_t>(left ? x : W - x, 0, sx);
          const int64_t dy = std::clamp<int64_t>(top ? y : H - y, 0, sy);
          const unsigned __int128 share =
              static_cast<unsigned __int128>(dx * dy) * 255u / static_cast<unsigned __int128>(sx * sy);
          alpha = static_cast<uint32_t>(std::min<unsigned __int128>(share, 255u));
        } else {
          if (x <= sx)
            alpha = static_cast<uint32_t>(x * fx);
          else if (x > W - sx)
            alpha = static_cast<uint32_t>(static_cast<float>(W - x) * fx);
          if (y <= sy)
            alpha = static_cast<uint32_t>(y * fy);
          else if (y > H - sy)
            alpha = static_cast<uint32_t>(static_cast<float>(H - y) * fy);
          alpha = std::min<uint32_t>(alpha, 255);
        }
      }
      row[x] = (alpha << 24) | 0x00FFFFFFu;
    }
  }
  lux->Gfx_UnlockTexture(mask);
}

void CVideoEntity::SetBlendMode(int mode) {
  if (mPicture) mPicture->SetBlendMode(mode);
}

void CVideoEntity::SetMask(const std::string& textureName) {
  if (mPicture) mPicture->SetMask(textureName);
}

void CVideoEntity::Seek(float seconds) {
  if (mDestroyed) return;
  mClip->Seek(seconds);
  // The sound goes where the picture went (a seek past the end is at the end).
  if (mSound) mSound->SetPosition(static_cast<float>(mClip->TimePosition()));
}

float CVideoEntity::GetDuration() const { return mDestroyed ? 0.0f : static_cast<float>(mClip->Duration()); }
float CVideoEntity::GetTimePosition() const { return mDestroyed ? 0.0f : static_cast<float>(mClip->TimePosition()); }

void CVideoEntity::SetLoop(bool on) {
  mLoop = on;
  if (mSound) mSound->SetCyclic(on);
}

void CVideoEntity::SetPlaybackSpeed(float speed) {
  if (!mDestroyed) mClip->SetPlaybackSpeed(speed);
}

void CVideoEntity::SetNumPrecachedFrames(int n) {
  mPrecached = std::max(1, n);
  if (!mDestroyed) mClip->SetPrecachedFrames(mPrecached);
}

void CVideoEntity::SetNumWorkerThreads(int n) {
  mWorkers = std::max(0, n);
  if (lux::video::CVideoManager* m = lux::video::CVideoManager::Instance()) {
    m->SetWorkerThreads(mWorkers);
    ReportWorkerStart(*m);
  }
}

void CVideoEntity::DestroyVideo() {
  if (mDestroyed) return;
  if (mClip) {
    mClip->Pause();
    if (lux::video::CVideoManager* m = lux::video::CVideoManager::Instance()) m->DestroyClip(mClip);
  }
  mClip = nullptr;
  mPicture.reset();
  mSoundSuspended = false;
  mDestroyed = true;
}

}  // namespace Orrery
