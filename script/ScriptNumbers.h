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
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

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

// Integer arguments and results from scripts: a type of `bits` bits takes the
// numbers from -2^(bits-1) up to (not including) 2^bits, truncated towards
// zero and wrapped modulo 2^bits (so a colour reads the same as a signed or an
// unsigned number); NaN and the infinities fit none.
inline bool FitsInteger(double number, int bits) {
  return number >= -std::ldexp(1.0, bits - 1) && number < std::ldexp(1.0, bits);
}
// Why `number` does not fit ("is NaN; a number from ... to ... is expected"),
// or empty when it fits.
std::string IntegerRangeProblem(double number, int bits);

// How every check of a script's number says why it refused it, for a number
// outside [lowest, highest] (written as the error shows them): "is NaN", "is
// infinite", "is minus infinite" or "is 1.0000000000000001e+300, out of
// range", then "; a number from LOWEST to HIGHEST is expected". The number is
// the one the script gave: a binding that checks a number takes it as a double
// (a float would have made 1e300 infinite before the check saw it).
std::string NumberRangeProblem(double number, const std::string& lowest, const std::string& highest);

// The number as an integer of type T (in range: checked by the caller).
template <class T>
T WrapToInteger(double number) {
  using U = std::make_unsigned_t<T>;
  constexpr int kBits = std::numeric_limits<U>::digits;
  const double truncated = std::trunc(number);
  if constexpr (kBits >= 64) {
    // [-2^63, 2^64): through the signed type below 0, the unsigned one above.
    if (truncated < 0) return static_cast<T>(static_cast<U>(static_cast<int64_t>(truncated)));
    return static_cast<T>(static_cast<U>(truncated));
  } else {
    const int64_t whole = static_cast<int64_t>(truncated);  // |truncated| < 2^kBits <= 2^32
    return static_cast<T>(static_cast<U>(static_cast<uint64_t>(whole)));
  }
}

// A script's number for an integer argument of a binding that takes it as a
// number (`function`'s argument `position`, counted as the script writes
// them): throws std::invalid_argument, the script's error, when it fits none.
template <class T>
T IntegerArgument(double number, const char* function, int position) {
  constexpr int kBits = std::numeric_limits<std::make_unsigned_t<T>>::digits;
  if (!FitsInteger(number, kBits))
    throw std::invalid_argument(std::string(function) + ": argument " + std::to_string(position) + " " +
                                IntegerRangeProblem(number, kBits));
  return WrapToInteger<T>(number);
}

// Numbers that become whole pixels (a source rectangle, a pointer position)
// must lie within the 32-bit signed range: NaN, infinite and larger numbers
// are the script's error naming the argument (positions counted from 1).
void RequirePixelArguments(const char* function, std::initializer_list<double> values);

// Numbers that become floats for a part that takes finite numbers only (the
// physics): NaN, the infinities and numbers beyond a float's range are the
// script's error naming the argument (positions counted from 1).
void RequireFloatArguments(const char* function, std::initializer_list<double> values);

// The same for a number a script gave back (a result): none when it gives no integer.
template <class T>
bool IntegerFromNumber(double number, T& out) {
  if (!FitsInteger(number, std::numeric_limits<std::make_unsigned_t<T>>::digits)) return false;
  out = WrapToInteger<T>(number);
  return true;
}

}  // namespace script
