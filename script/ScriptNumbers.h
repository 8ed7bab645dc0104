#pragma once
// Numbers from scripts are range-checked before anything converts them: a value
// out of range is a script error (std::invalid_argument, which the binding layer
// reports as the caller's error), never a conversion out of range.
//
// Textures as scripts see them: a texture travels as the number of its address,
// which a double holds exactly; NaN, infinities, negative, fractional and
// too-large numbers name no texture. Whether an in-range number is a live
// texture is for the caller to ask.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

struct luxTexture;

namespace script {

// A script's number as an error message shows it (all its digits).
inline std::string NumberText(double number) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

// The script error for a number that names no texture; `function` names the
// operation.
[[noreturn]] inline void ThrowNotATexture(double number, const char* function) {
  throw std::invalid_argument(std::string(function) + ": " + NumberText(number) + " is not a texture");
}

// The texture a script's number names: null for 0.
inline luxTexture* TextureFromNumber(double number, const char* function) {
  if (number == 0.0) return nullptr;
  if (!(number >= 1.0 && number < 9007199254740992.0 && number == std::floor(number)))  // 2^53
    ThrowNotATexture(number, function);
  return reinterpret_cast<luxTexture*>(static_cast<uintptr_t>(number));
}

// A texture as the number scripts get (0 for none).
inline double NumberFromTexture(const luxTexture* texture) {
  return static_cast<double>(reinterpret_cast<uintptr_t>(texture));
}

}  // namespace script
