#include "platform/drawing/luxAnimation.h"

#include <cmath>
#include <limits>

luxAnimation::luxAnimation(HTEXTURE texture, int frames, float fps, float x, float y, float width, float height)
    : luxSprite(texture, x, y, width, height) {
  mOrigWidth = PictureWidth(texture);
  mFrames = frames < 1 ? 1 : frames;
  SetSpeed(fps);
  SetFrame(0);
}

int luxAnimation::PictureWidth(HTEXTURE texture) const {
  if (!texture || !sLux) return 0;
  return sLux->Gfx_GetTextureWidth(texture, true);
}

void luxAnimation::SetSpeed(float fps) {
  // A rate of 0 or less (or not a number) stops the clock instead of making
  // the frame time infinite or negative.
  mFrameTime = (fps > 0.0f) ? 1.0f / fps : 0.0f;
}

float luxAnimation::GetSpeed() const { return mFrameTime > 0.0f ? 1.0f / mFrameTime : 0.0f; }

void luxAnimation::Play() {
  mPlaying = true;
  mElapsed = -1.0f;
  if (mMode & LUX_ANIM_REV) {
    mStep = -1;
    SetFrame(mFrames - 1);
  } else {
    mStep = 1;
    SetFrame(0);
  }
}

void luxAnimation::SetMode(int mode) {
  mMode = mode;
  if (mode & LUX_ANIM_REV) {
    mStep = -1;
    SetFrame(mFrames - 1);
  } else {
    mStep = 1;
    SetFrame(0);
  }
}

namespace {

enum class EndAction { GoOn, Stop, Turn };

// What happens past the last frame (atEnd) or before the first one.
EndAction ActionFor(int mode, bool atEnd) {
  switch (mode) {
    case 0: return atEnd ? EndAction::Stop : EndAction::GoOn;
    case 1: return atEnd ? EndAction::GoOn : EndAction::Stop;
    case 2: return atEnd ? EndAction::Turn : EndAction::Stop;
    case 3: return atEnd ? EndAction::Stop : EndAction::Turn;
    case 6:
    case 7: return EndAction::Turn;
    default: return EndAction::GoOn;
  }
}

}  // namespace

void luxAnimation::Advance(float dt) {
  if (!mPlaying) return;
  if (mElapsed == -1.0f) {
    mElapsed = 0.0f;  // the first step after Play only starts the clock
  } else if (std::isfinite(dt) && dt > 0.0f) {
    mElapsed += dt;
  }
  if (!(mFrameTime > 0.0f)) return;
  // A long step (a stall, a debugger break) must not spin here for ages: a
  // looping animation repeats its states every `period` frames, so whole
  // periods can be dropped without changing what shows.
  bool periodic = !(mMode >= 0 && mMode <= 3);
  // In doubles: a script's frame count near the int range overflowed the
  // product in ints.
  const double frames = static_cast<double>(mFrames);
  const float period = static_cast<float>(2.0 * frames * (mFrames > 1 ? frames - 1.0 : 1.0));
  if (periodic && mElapsed / mFrameTime > period) mElapsed = std::fmod(mElapsed, period * mFrameTime);
  // A script's frame count and rate may still ask for billions of steps in
  // one update (a period that long, a rate of 1e30): at most kMaxSteps are
  // taken, the rest of the time is dropped as a stall's is.
  constexpr int kMaxSteps = 1 << 20;
  // A frame time too small to take from the time left (a rate of 1e30 over a
  // period this long) leaves it as it is: every update would spin through all
  // kMaxSteps. No whole frame time can be counted off: only the rest is kept.
  if (mElapsed - mFrameTime == mElapsed) mElapsed = std::fmod(mElapsed, mFrameTime);
  int steps = 0;
  while (mElapsed >= mFrameTime) {
    if (++steps > kMaxSteps) {
      mElapsed = std::fmod(mElapsed, mFrameTime);
      break;
    }
    mElapsed -= mFrameTime;
    if (!mPlaying) {
      // Stopped: drain the whole frame times at once, keeping the rest.
      mElapsed = std::fmod(mElapsed, mFrameTime);
      break;
    }
    int next = mFrame + mStep;
    EndAction action = EndAction::GoOn;
    if (next == mFrames)
      action = ActionFor(mMode, true);
    else if (next < 0)
      action = ActionFor(mMode, false);
    if (action == EndAction::Stop)
      mPlaying = false;
    else if (action == EndAction::Turn)
      mStep = -mStep;
    if (mPlaying) SetFrame(mFrame + mStep);
  }
}

void luxAnimation::SetFrame(int n) {
  if (mFrames < 1) mFrames = 1;
  // The frame width in whole pixels: a width a script gave may be NaN,
  // infinite or beyond the int range (no whole frame then, or as wide as an
  // int goes).
  const int fw =
      mWidth >= 1.0f ? (mWidth < 2147483648.0f ? static_cast<int>(mWidth) : std::numeric_limits<int>::max()) : 0;
  n %= mFrames;
  if (n < 0) n += mFrames;
  mFrame = n;
  float fx = mSrcX, fy = mSrcY;
  if (fw >= 1) {
    int columns = mOrigWidth / fw;
    if (mWidth > static_cast<float>(mOrigWidth) || columns < 1) {
      fy = mSrcY + static_cast<float>(n) * mHeight;
    } else if (static_cast<float>(n) * mWidth <= static_cast<float>(mOrigWidth) - mWidth) {
      fx = mSrcX + static_cast<float>(n) * mWidth;
    } else {
      int m = n - columns;
      fx = mSrcX + static_cast<float>(m % columns) * mWidth;
      fy = mSrcY + static_cast<float>(m / columns + 1) * mHeight;
    }
  }
  SetTextureCoords(fx / mTexWidth, fy / mTexHeight, (fx + mWidth) / mTexWidth, (fy + mHeight) / mTexHeight);
  ReapplyFlips();
}

void luxAnimation::SetTexture(HTEXTURE texture) {
  AssignTexture(texture);
  mOrigWidth = PictureWidth(texture);
}

void luxAnimation::SetTextureRect(float x, float y, float width, float height) {
  SetSourceRect(x, y, width, height);
  SetFrame(mFrame);
}

void luxAnimation::ChangeTextureRect(float dx, float dy) {
  float pw = mQuad.tex && sLux ? static_cast<float>(sLux->Gfx_GetTextureWidth(mQuad.tex, true)) : 0.0f;
  float ph = mQuad.tex && sLux ? static_cast<float>(sLux->Gfx_GetTextureHeight(mQuad.tex, true)) : 0.0f;
  float nx = mSrcX + dx, ny = mSrcY + dy;
  if (pw > 0) nx -= pw * std::floor(nx / pw);
  if (ph > 0) ny -= ph * std::floor(ny / ph);
  SetSourceRect(nx, ny, mWidth, mHeight);
}
