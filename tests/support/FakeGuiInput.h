#pragma once
// A scripted frame of input for the controls: mouse position, key flags and
// typed text, installed for the lifetime of the object.

#include <set>
#include <string>

#include "gui/GuiInput.h"

class FakeGuiInput : public Orrery::IGuiInput {
 public:
  FakeGuiInput() { Orrery::SetGuiInput(this); }
  ~FakeGuiInput() override { Orrery::SetGuiInput(nullptr); }

  void GetFrameMouse(float& x, float& y) override {
    x = mx;
    y = my;
  }
  // The frame's mouse unless a test moved the platform's pointer apart (MovePlatform).
  void GetPlatformMouse(float& x, float& y) override {
    x = platformApart ? pmx : mx;
    y = platformApart ? pmy : my;
  }
  bool KeyDown(int key) override { return down.count(key) != 0; }
  bool KeyReleased(int key) override { return released.count(key) != 0; }
  bool KeyHeld(int key) override { return held.count(key) != 0; }
  int ControlCharacter() override { return control; }
  std::string TypedText() override { return typed; }
  int WheelDelta() override { return wheel; }
  uint64_t Frame() override { return frame; }

  // Frame helpers: what happened in the coming frame.
  void Move(float x, float y) {
    mx = x;
    my = y;
  }
  // The platform's pointer only (warped in the frame): the frame's mouse stays.
  void MovePlatform(float x, float y) {
    platformApart = true;
    pmx = x;
    pmy = y;
  }
  void Press(int key = 1) {
    down.insert(key);
    held.insert(key);
  }
  void Release(int key = 1) {
    released.insert(key);
    held.erase(key);
  }
  // Ends the frame: the per-frame flags are cleared, held keys stay.
  void EndFrame() {
    down.clear();
    released.clear();
    control = 0;
    typed.clear();
    wheel = 0;
  }

  float mx = -100, my = -100;
  bool platformApart = false;
  float pmx = -100, pmy = -100;
  std::set<int> down, released, held;
  int control = 0;
  std::string typed;
  int wheel = 0;
  uint64_t frame = 0;  // stays 0 (no frame missed) unless a test counts frames
};
