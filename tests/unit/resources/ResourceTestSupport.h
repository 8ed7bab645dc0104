// Helpers for the resource tests: the platform log captured per test, and
// files written into a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/luxResourceIO.h"

// Collects every line written to the resource log while it exists.
class LogCapture {
 public:
  LogCapture() {
    lux::res::SetLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  // Installs a null sink instead of restoring an earlier one, so a capture created inside another
  // leaves the outer one without a sink once it ends.
  ~LogCapture() { lux::res::SetLogSink(nullptr); }
  bool Contains(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::string All() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  std::vector<std::string> lines;
};

// Creates a fresh folder under the system temporary directory and removes it with its contents on
// destruction.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id together with a per-process counter keeps folders from concurrent test
    // processes and successive TempDirs distinct.
    path = std::filesystem::temp_directory_path() /
           ("lumaris-res-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path, ec);
  }
  // Creates any subfolders the name needs and writes the content in binary mode, so bytes pass
  // unchanged. Returns the full path for use in scripts.
  std::string Write(const std::string& name, const std::string& content) const {
    auto p = path / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::filesystem::path path;
};
