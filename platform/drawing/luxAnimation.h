// A frame animation: a sprite whose source rectangle steps through equally
// sized frames laid out in one texture, at a fixed rate, forwards or
// backwards, once, looping or ping-ponging.
#pragma once

#include "platform/drawing/luxSprite.h"

// Mode bits.
enum : int {
  LUX_ANIM_FWD = 0,
  LUX_ANIM_REV = 1,
  LUX_ANIM_PINGPONG = 2,
  LUX_ANIM_NOPINGPONG = 0,
  LUX_ANIM_LOOP = 4,
  LUX_ANIM_NOLOOP = 0,
};

class luxAnimation : public luxSprite {
 public:
  // The frame rectangle (x, y, width, height) is that of frame 0. A frame count
  // below 1 counts as one frame; a rate of 0 or less never advances.
  luxAnimation(HTEXTURE texture, int frames, float fps, float x, float y, float width, float height);
  luxAnimation(const luxAnimation& other) = default;
  luxAnimation& operator=(const luxAnimation& other) = default;

  void Play();
  void Stop() { mPlaying = false; }
  void Resume() { mPlaying = true; }
  bool IsPlaying() const { return mPlaying; }
  // Steps the animation by dt seconds; whole frame times are consumed and the
  // rest is carried to the next call.
  void Advance(float dt);

  // Shows frame n (modulo the frame count).
  void SetFrame(int n);
  int GetFrame() const { return mFrame; }
  void SetMode(int mode);
  int GetMode() const { return mMode; }
  void Rewind(bool toLast) { SetFrame(toLast ? mFrames - 1 : 0); }
  void SetSpeed(float fps);
  float GetSpeed() const;
  void SetFrames(int count) { mFrames = count < 1 ? 1 : count; }
  int GetFrames() const { return mFrames; }
  void SetOrigWidth(int width) { mOrigWidth = width; }
  int GetOrigWidth() const { return mOrigWidth; }
  void SetTexture(HTEXTURE texture);
  void SetTextureRect(float x, float y, float width, float height);
  // Scrolls the source rectangle by (dx, dy), wrapped into the picture's size.
  void ChangeTextureRect(float dx, float dy);
  // The time carried towards the next frame (seconds; -1 right after Play).
  float GetElapsed() const { return mElapsed; }

 private:
  int PictureWidth(HTEXTURE texture) const;

  int mOrigWidth = 0;
  bool mPlaying = false;
  float mFrameTime = 0;  // seconds per frame; 0 when the rate is 0 or less (no advance)
  float mElapsed = -1.0f;
  int mMode = LUX_ANIM_LOOP;
  int mStep = 1;
  int mFrames = 1;
  int mFrame = 0;
};
