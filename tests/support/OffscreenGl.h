#pragma once
// One GL device over a hidden window of SDL's offscreen video driver, shared by
// the tests of a suite: Open it in SetUpTestSuite and Close it in
// TearDownTestSuite. Where OpenGL 3.3 cannot be had, `backend` stays null and
// `skip` says why (the tests then skip).

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/gpu/GlBackend.h"

namespace lux::test {

struct OffscreenGl {
  SDL_Window* window = nullptr;
  lux::gpu::GlBackend* backend = nullptr;
  std::string skip;

  void Open(const char* title, int w, int h) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      skip = std::string("no video: ") + SDL_GetError();
      return;
    }
    lux::gpu::GlBackend::PrepareContextAttributes();
    window = SDL_CreateWindow(title, 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      skip = std::string("no window: ") + SDL_GetError();
      return;
    }
    std::string err;
    backend = lux::gpu::GlBackend::Create(window, err).release();
    if (!backend) skip = err;
  }

  void Close() {
    delete backend;
    backend = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

}  // namespace lux::test
