/*
 * Builds the script errors for numbers that fit no integer, pixel or float argument, and throws
 * them. ArgumentName says which argument is at fault and NumberRangeProblem says what is wrong
 * with its number. IntegerRangeProblem and RequireRange supply NumberRangeProblem's bounds, and
 * the throwing functions put name and problem into one std::invalid_argument.
 */
#include "script/ScriptIntegers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "script/ArgumentErrors.h"

namespace script {

std::string ArgumentName(lua_State* L, int index) {
  // A bound function names its class and the argument as a wrong argument's
  // error does (script/ArgumentErrors.h).
  std::string bound = BoundArgumentName(L, index);
  if (!bound.empty()) return bound;
  lua_Debug ar;
  std::string name;
  int position = index;
  if (lua_getstack(L, 0, &ar) != 0 && lua_getinfo(L, "n", &ar) != 0) {
    // Lua reports a call written obj:f(x) as a method, with the object at stack index 1, so index
    // 2 is shown as "argument 1", as the script writes it.
    if (ar.namewhat != nullptr && std::strcmp(ar.namewhat, "method") == 0) --position;
    if (ar.name != nullptr) name = ar.name;
  }
  return (name.empty() ? std::string() : name + ": ") + "argument " + std::to_string(position) + " ";
}

std::string NumberRangeProblem(double number, const std::string& lowest, const std::string& highest) {
  const std::string what = std::isnan(number)   ? "is NaN"
                           : std::isinf(number) ? (number > 0 ? "is infinite" : "is minus infinite")
                                                : "is " + NumberText(number) + ", out of range";
  return what + "; a number from " + lowest + " to " + highest + " is expected";
}

std::string IntegerRangeProblem(double number, int bits) {
  if (FitsInteger(number, bits)) return std::string();
  // For 8 bits this gives "-128", and the line below gives "255".
  const std::string lowest = "-" + std::to_string(uint64_t(1) << (bits - 1));
  // At 64 bits, shifting 1 by 64 would overflow, so 2^64-1 is written out as text.
  const std::string highest =
      bits >= 64 ? std::string("18446744073709551615") : std::to_string((uint64_t(1) << bits) - 1);
  return NumberRangeProblem(number, lowest, highest);
}

namespace {

void RequireRange(const char* function, std::initializer_list<double> values, double lowest, double highest,
                  const std::string& lowestText, const std::string& highestText) {
  int position = 1;
  for (double v : values) {
    // The negated test also refuses NaN, for which both comparisons are false.
    if (!(v >= lowest && v <= highest))
      throw std::invalid_argument(std::string(function) + ": argument " + std::to_string(position) + " " +
                                  NumberRangeProblem(v, lowestText, highestText));
    ++position;
  }
}

}  // namespace

void RequirePixelArguments(const char* function, std::initializer_list<double> values) {
  // Below 2^31: the fraction of 2147483647.5 is cut off.
  RequireRange(function, values, -2147483648.0, std::nextafter(2147483648.0, 0.0), "-2147483648", "2147483647");
}

void RequireFloatArguments(const char* function, std::initializer_list<double> values) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  RequireRange(function, values, -kFloatMax, kFloatMax, NumberText(-kFloatMax), NumberText(kFloatMax));
}

void ThrowIntegerArgumentError(lua_State* L, int index, double number, int bits) {
  // FitsInteger has already failed, so the problem text is never empty here.
  throw std::invalid_argument(ArgumentName(L, index) + IntegerRangeProblem(number, bits));
}

}  // namespace script
