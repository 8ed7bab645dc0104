#pragma once
// Input scripts, expectations and screenshot reading of the deterministic runner.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumaris::runner {

struct SInputEvent {
  enum Kind { Move, Click, Down, Up, Key, KeyDown, KeyUp, Wheel, Close, Lua, Text, FocusLost, FocusGained } kind = Move;
  float x = 0, y = 0;
  int button = 1;
  int key = 0;
  unsigned modifiers = 0;
  int wheel = 0;
  std::string text;
};

struct SExpectation {
  std::string kind;  // pixel, log-row, no-log-row, error-rows, log-contains, applog, file, frames, ...
  std::vector<std::string> args;
  std::string rest;  // the text after the fixed arguments
  int line = 0;
};

struct SCheckContext {
  std::string saveFolder;
  uint64_t framesRun = 0;
  // The render context's frame stamp seen at the last present (-1: no render
  // context), and whether a render context was still published after the
  // application had gone.
  long renderStamp = -1;
  bool renderContextOutlivedApp = false;
  // The game program's exit code for this run: a script's os.exit code, else 0.
  int gameExitCode = 0;
};

bool ParseInputFile(const std::string& path, std::map<uint64_t, std::vector<SInputEvent>>& out, std::string& error);
bool ParseExpectFile(const std::string& path, std::vector<SExpectation>& out, std::string& error);
// Failures, one text each; empty when every expectation holds.
std::vector<std::string> CheckExpectations(const std::vector<SExpectation>& expectations, const SCheckContext& ctx);

// An uncompressed 24- or 32-bit BMP as rows top to bottom, 0xRRGGBB per pixel.
struct SPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
};
bool ReadBmp(const std::string& path, SPicture& out);

}  // namespace lumaris::runner
