/*
 * Checks the real disk via the platform's path resolver; errors mean absent.
 */
#include "FakeResourceBackend.h"

#include <filesystem>

#include "platform/os/PathResolver.h"

bool FakeResourceBackend::FileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(lux::os::ResolvePath(name), ec);
}
