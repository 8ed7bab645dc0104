#include "media/video/MovieEntity.h"

#include <algorithm>
#include <cmath>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "framework/Engine.h"
#include "media/core/AudioManager.h"
#include "media/video/VideoPicture.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/drawing/luxSprite.h"
#include "platform/video/DecodeAhead.h"
#include "platform/video/OggTheoraReader.h"

namespace SOLVFramework {
namespace {

LUX* Lux() {
  CEngine* engine = GetEngine();
  return engine ? engine->GetLux() : nullptr;
}

CAudioManager* EngineAudio() {
  CEngine* engine = GetEngine();
  return engine ? engine->GetAudioManager() : nullptr;
}

}  // namespace

CMovieEntity::CMovieEntity() = default;

CMovieEntity::~CMovieEntity() {
  mDestroyOnEnd = false;
  StopMovie();
  Close();
}

void CMovieEntity::SetAlpha(bool on, int mode) {
  mKey.on = on;
  mKey.channel = mode < 0 ? 0 : (mode > 2 ? 2 : mode);
}

void CMovieEntity::SetAlphaSettings(int low, int boost, int high) {
  auto byte = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  mKey.low = byte(low);
  mKey.boost = byte(boost);
  mKey.high = byte(high);
}

void CMovieEntity::SetSoftSizeXY(int x, int y) {
  mSoftX = x < 1 ? 1 : x;
  mSoftY = y < 1 ? 1 : y;
}

void CMovieEntity::SetUseSfxVolume(bool on) {
  mUseSfxVolume = on;
  ApplyVolume();
}

void CMovieEntity::SetBlendMode(int mode) {
  mBlendMode = mode;
  if (mSprite) mSprite->SetBlendMode(mode);
}

void CMovieEntity::ApplyVolume() {
  CAudioManager* audio = mAudio ? mAudio : EngineAudio();
  if (mSound && audio) mSound->SetVolume(mUseSfxVolume ? audio->GetSoundVolume() : audio->GetMusicVolume());
}

int CMovieEntity::PlayMovie(const std::string& movieFile, const std::string& soundFile) {
  if (mPlaying) return -1;
  // A movie that ended and kept its last frame is closed before the next one.
  Close();
  mDuration = -1.0f;
  std::unique_ptr<lux::video::CDataSource> source = lux::video::CDataSource::OpenFile(movieFile);
  if (!source) {
    CGameLog::Instance().Warning("Can't open movie file: " + movieFile);
    return 0;
  }
  mMovieFile = movieFile;
  mSoundFile = soundFile;
  auto reader = std::make_unique<lux::video::COggTheoraReader>();
  if (!reader->Open(std::move(source))) {
    CGameLog::Instance().Warning(reader->FailureText(movieFile));
    Close();
    return 0;
  }
  mReader = std::make_unique<lux::video::CDecodeAhead>(std::move(reader));
  if (!mReader->DecodesAhead())
    CGameLog::Instance().Warning("Movie file " + movieFile +
                                 " is decoded on the main thread: its decoding thread could not be started (" +
                                 mReader->StartFailure() + ")");
  CreateFrameSprite();

  CAudioManager* audio = mAudio ? mAudio : EngineAudio();
  if (!soundFile.empty() && audio && audio->HasDevice()) {
    std::string error;
    // Streamed, as music is: a film's sound runs as long as the film, and decoding
    // it whole here would hold its start (and its memory) for all of it.
    mSound = audio->GetDevice()->Mixer().OpenSound(soundFile, true, &error);
    if (mSound) {
      mSoundRate = mSound->GetSampleRate();
      mSound->SetRepeat(false);
      // The volume before the first sample: the mixer ramps a change over a
      // buffer, so a volume set after the start would begin at full volume.
      ApplyVolume();
      mSound->Play();
    } else {
      CGameLog::Instance().Warning("Can't open movie sound: " + soundFile + " (" + error + ")");
    }
  }
  mElapsed = 0.0;
  mPlaying = true;
  Update(0.0f);
  return 1;
}

void CMovieEntity::CreateFrameSprite() {
  LUX* lux = Lux();
  const lux::video::SPictureFormat& f = mReader->Format();
  const int w = ((f.x + f.width + 1) & ~1) - (f.x & ~1);
  const int h = ((f.y + f.height + 1) & ~1) - (f.y & ~1);
  mSprite.reset();
  if (lux && mTexture) lux->Gfx_FreeTexture(mTexture);
  mTexture = lux ? lux->Gfx_CreateTexture(w, h) : nullptr;
  mTextureWidth = w;
  mTextureHeight = h;
  mSprite.reset(new luxSprite(mTexture, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
  mSprite->SetHotSpot(static_cast<float>(w / 2), static_cast<float>(h / 2));
  mSprite->SetBlendMode(mBlendMode);
}

void CMovieEntity::Update(float dt) {
  if (!mPlaying || !mReader) return;
  if (std::isfinite(dt) && dt > 0.0f) mElapsed += dt;
  double clock = mElapsed;
  bool soundEnded = false;
  if (mSound && mSoundRate > 0) {
    clock = static_cast<double>(mSound->GetPosition()) / mSoundRate;
    if (!mSound->IsPlaying()) {
      clock = static_cast<double>(mSound->GetLength()) / mSoundRate;
      soundEnded = true;
    }
    ApplyVolume();
    if (CAudioManager* audio = mAudio ? mAudio : EngineAudio()) audio->ReportDamage(*mSound);
  }
  if (soundEnded) {
    // The rest of the video is never shown: its packets are read to the end
    // without being decoded.
    mReader->SkipRest();
    EndReached();
    return;
  }
  double frameTime = mReader->FrameTime();
  if (frameTime == 0.0) frameTime = -0.1;
  if (frameTime >= clock) return;
  // A movie that falls behind its clock (or whose packets claim times that never
  // reach it) decodes a bounded number of packets per update and catches up in
  // the following ones.
  int last = -1;
  for (int budget = mReader->StepPackets(); frameTime < clock && budget > 0; --budget) {
    const int r = mReader->Take();
    if (r == -1) {
      EndReached();
      return;
    }
    last = r;
    frameTime = mReader->FrameTime();
  }
  if (last == 0) DecodeFrame();
}

void CMovieEntity::EndReached() {
  if (mRepeat) {
    if (!Restart()) {
      Close();
      mPlaying = false;
    }
  } else if (mDestroyOnEnd) {
    StopMovie();
  } else {
    mPlaying = false;
    if (mSound) mSound->Stop();
  }
}

bool CMovieEntity::Restart() {
  if (mSound) {
    mSound->Reset();
    mSound->Play();
  }
  mElapsed = 0.0;
  if (!mReader) {
    CGameLog::Instance().Warning("Can't open movie file: " + mMovieFile);
    return false;
  }
  if (!mReader->Restart()) {
    CGameLog::Instance().Warning(mReader->FailureText(mMovieFile));
    return false;
  }
  return true;
}

void CMovieEntity::DecodeFrame() {
  lux::video::SPlane planes[3];
  int x = 0, y = 0;
  if (!mReader->Picture(planes, x, y)) return;
  const lux::video::SPictureFormat& f = mReader->Format();
  ++mFramesShown;
  if (mWatch) mWatch(planes, x, y);
  LUX* lux = Lux();
  if (!lux || !mTexture) return;
  SVideoPictureOptions options;
  options.key = mKey;
  options.softEdges = mSoftEdges;
  options.softX = mSoftX;
  options.softY = mSoftY;
  if (!ShowVideoPicture(mTexture, planes, f.chroma, x, y, std::min(f.width, lux->Gfx_GetTextureWidth(mTexture)),
                        std::min(f.height, mTextureHeight), options))
    CGameLog::Instance().Warning("Theora: Can't lock texture");
}

void CMovieEntity::Render() {
  if (!mSprite || !mTexture) return;
  const float opacity = GetScrOpacity();
  const uint32_t alpha = static_cast<uint32_t>(std::trunc(255.0f * (opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity))));
  mSprite->SetVertexColor((alpha << 24) | 0x00FFFFFFu, -1);
  mSprite->DrawTransformed(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX(), GetScrScaleY());
}

void CMovieEntity::Stop() {
  CEntity::Stop();
  if (mPlaying && mSound) mSound->Stop();
}

void CMovieEntity::Go() {
  CEntity::Go();
  if (!mPlaying || !mSound) return;
  ApplyVolume();  // the volumes may have changed during the pause
  mSound->Play();
}

void CMovieEntity::StopMovie() {
  if (mPlaying) {
    Close();
    mPlaying = false;
  } else if (!mDestroyOnEnd && ((mReader && mReader->HasTheora()) || mSound)) {
    Close();
  }
}

void CMovieEntity::Close() {
  mReader.reset();
  if (mSound) mSound->Stop();
  mSound.reset();
  mSoundRate = 0;
  mSprite.reset();
  if (mTexture) {
    if (LUX* lux = Lux()) lux->Gfx_FreeTexture(mTexture);
    mTexture = nullptr;
  }
  mElapsed = 0.0;
}

float CMovieEntity::GetDuration() {
  if (!mReader || !mReader->HasTheora() || mDuration >= 0.0f) return mDuration;
  // A second handle on the file: the packets read for the length are not the
  // ones the movie plays.
  // The frames' count times their span, the times the decoder gives them (it
  // counts its frames from 0): the last page's granule position is only what
  // the file claims, years for a hostile one.
  lux::video::COggTheoraReader scan;
  if (!scan.Open(lux::video::CDataSource::OpenFile(mMovieFile))) return mDuration;
  int64_t frames = 0;
  while (scan.SkipNextPacket()) ++frames;
  const lux::video::SPictureFormat& f = scan.Format();
  const double span = f.fpsNumerator > 0 ? static_cast<double>(f.fpsDenominator) / f.fpsNumerator : 0.0;
  mDuration = static_cast<float>(static_cast<double>(frames) * span);
  return mDuration;
}

bool CMovieEntity::DecodesAhead() const { return mReader && mReader->DecodesAhead(); }

float CMovieEntity::GetTimePosition() const {
  return mReader && mReader->HasTheora() ? static_cast<float>(mReader->FrameTime()) : 0.0f;
}

CMovieEntity* CreateMovieEntity() {
  auto* e = new CMovieEntity();
  if (Orrery::QueueIntoEntityList(e)) {
    e->OnAddedToEngine();
    return e;
  }
  delete e;
  return nullptr;
}

}  // namespace SOLVFramework
