// The seeded sprite motion shared by the speed benchmark's programs (the raw GL
// floor and the engine's platform drawing) and written out again in Lua by its
// game folders (bench/scenes/sprites/data/Scripts/GameInit.lua): the same seed,
// the same start positions and speeds, the same fixed step.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr double kStep = 1.0 / 60.0;  // seconds per frame, fixed

struct MovingSprite {
  double x, y, vx, vy;  // centre, pixels; speed, pixels per second
};

// A linear congruential generator on 32 bits (exact in Lua's doubles too).
class SeededRandom {
 public:
  explicit SeededRandom(uint32_t seed) : mSeed(seed) {}
  // 0 .. m - 1
  int Next(int m) {
    mSeed = mSeed * 214013u + 2531011u;
    return static_cast<int>((mSeed >> 16) % static_cast<uint32_t>(m));
  }

 private:
  uint32_t mSeed;
};

// count sprites of size x size pixels anywhere on the screen, speeds of -100 to
// +100 pixels per second on each axis.
inline std::vector<MovingSprite> MakeSprites(int count, int size) {
  SeededRandom rnd(1);
  std::vector<MovingSprite> s(static_cast<size_t>(count));
  const int half = size / 2;
  for (MovingSprite& m : s) {
    m.x = half + rnd.Next(kScreenW - size);
    m.y = half + rnd.Next(kScreenH - size);
    m.vx = rnd.Next(201) - 100;
    m.vy = rnd.Next(201) - 100;
  }
  return s;
}

// One fixed step: move, and bounce off the screen's edges.
inline void Move(std::vector<MovingSprite>& sprites, int size) {
  const double half = size / 2.0, maxX = kScreenW - half, maxY = kScreenH - half;
  for (MovingSprite& m : sprites) {
    m.x += m.vx * kStep;
    m.y += m.vy * kStep;
    if (m.x < half || m.x > maxX) m.vx = -m.vx;
    if (m.y < half || m.y > maxY) m.vy = -m.vy;
  }
}

// The picture every benchmark sprite shows: 32 x 32, a disc with a soft edge
// (alpha falls off outwards) in a colour gradient. ARGB, rows from the top.
inline std::vector<uint32_t> SpritePicture() {
  std::vector<uint32_t> px(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31;
      const int d2 = dx * dx + dy * dy;  // up to 2 * 31^2
      int a = 255 - d2 * 255 / 1024;
      if (a < 0) a = 0;
      const uint32_t r = 80 + x * 5, g = 120 + y * 4, b = 255 - x * 3;
      px[y * 32 + x] = (static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b;
    }
  return px;
}

}  // namespace bench
