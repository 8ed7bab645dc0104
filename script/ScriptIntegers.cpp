#include "script/ScriptIntegers.h"

#include <cmath>
#include <cstring>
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
    if (ar.namewhat != nullptr && std::strcmp(ar.namewhat, "method") == 0) --position;
    if (ar.name != nullptr) name = ar.name;
  }
  return (name.empty() ? std::string() : name + ": ") + "argument " + std::to_string(position) + " ";
}

std::string IntegerRangeProblem(double number, int bits) {
  if (FitsInteger(number, bits)) return std::string();
  std::string what;
  if (std::isnan(number)) {
    what = "is NaN";
  } else if (std::isinf(number)) {
    what = number > 0 ? "is infinite" : "is minus infinite";
  } else {
    what = "is " + NumberText(number) + ", out of range";
  }
  const std::string lowest = "-" + std::to_string(uint64_t(1) << (bits - 1));
  const std::string highest =
      bits >= 64 ? std::string("18446744073709551615") : std::to_string((uint64_t(1) << bits) - 1);
  return what + "; a number from " + lowest + " to " + highest + " is expected";
}

void RequirePixelArguments(const char* function, std::initializer_list<double> values) {
  int position = 1;
  for (double v : values) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) {
      std::string what = std::isnan(v)   ? "is NaN"
                         : std::isinf(v) ? (v > 0 ? "is infinite" : "is minus infinite")
                                         : "is " + NumberText(v) + ", out of range";
      throw std::invalid_argument(std::string(function) + ": argument " + std::to_string(position) + " " + what +
                                  "; a number from -2147483648 to 2147483647 is expected");
    }
    ++position;
  }
}

void ThrowIntegerArgumentError(lua_State* L, int index, double number, int bits) {
  throw std::invalid_argument(ArgumentName(L, index) + IntegerRangeProblem(number, bits));
}

}  // namespace script
