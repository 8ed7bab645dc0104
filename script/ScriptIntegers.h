#pragma once
// Script numbers on their way into integer arguments of bound functions.
//
// luabind turns a Lua number into an integer argument by a plain conversion:
// NaN, the infinities and numbers beyond the type's range give whatever the
// processor makes of them (undefined behaviour: UBSan's float-cast-overflow),
// so a script's NaN became a colour, a frame or a pointer position. Every
// integer argument of every bound function goes through the converter below
// instead: NaN, infinite and out-of-range numbers are the calling script's
// error, naming the function and the argument ("CEntity:SetTag: argument 1
// (tag) is NaN; a number from -2147483648 to 4294967295 is expected"), and the
// function does not run.
//
// A type of N bits takes the numbers from -2^(N-1) up to (not including) 2^N,
// as before: within that range a number is truncated towards zero and wraps
// modulo 2^N, so colours written as negative numbers (what the bitwise
// functions give for 0xFF000000) and flags above 2^31 keep working in signed
// and unsigned arguments alike.
//
// Include this (through script/ScriptLuabind.h or script/CheckedPointer.h, or
// directly) in every source that includes luabind's headers, before any use:
// the specialisations must be seen wherever luabind converts an integer
// (the test labelled "tools" checks the includes).

#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <lua.hpp>
#include <luabind/detail/policy.hpp>

#include "script/ScriptNumbers.h"

namespace script {

// "CEntity:SetColor: argument 1 (color) " as a wrong argument's error names it
// (script/ArgumentErrors.h): a method's object is not counted; "SetColor:
// argument 1 " as Lua names it outside luabind's functions, "argument 2 " when
// the function's name is unknown.
std::string ArgumentName(lua_State* L, int index);

// Throws the std::invalid_argument that says why `number` at stack `index`
// gives no integer of `bits` bits. Kept out of line so that the check in
// IntegerArgument stays small enough to inline into every binding.
[[noreturn]] void ThrowIntegerArgumentError(lua_State* L, int index, double number, int bits);

// The integer a script's number at stack `index` gives; throws
// std::invalid_argument (the script's error) when it gives none.
template <class T>
T IntegerArgument(lua_State* L, int index) {
  constexpr int kBits = std::numeric_limits<std::make_unsigned_t<T>>::digits;
  const double number = lua_tonumber(L, index);
  if (!FitsInteger(number, kBits)) ThrowIntegerArgumentError(L, index, number, kBits);
  return WrapToInteger<T>(number);
}

}  // namespace script

namespace luabind {

template <class T>
struct checked_integer_converter : native_converter_base<T, default_converter<T>> {
  typedef boost::mpl::true_ is_native;
  int compute_score(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER ? 0 : -1; }
  T from(lua_State* L, int index) { return script::IntegerArgument<T>(L, index); }
  void to(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

#define LUMARIS_CHECKED_INTEGER(T)                               \
  template <>                                                    \
  struct default_converter<T> : checked_integer_converter<T> {}; \
  template <>                                                    \
  struct default_converter<T const> : default_converter<T> {};   \
  template <>                                                    \
  struct default_converter<T const&> : default_converter<T> {};

LUMARIS_CHECKED_INTEGER(signed char)
LUMARIS_CHECKED_INTEGER(unsigned char)
LUMARIS_CHECKED_INTEGER(short)
LUMARIS_CHECKED_INTEGER(unsigned short)
LUMARIS_CHECKED_INTEGER(int)
LUMARIS_CHECKED_INTEGER(unsigned int)
LUMARIS_CHECKED_INTEGER(long)
LUMARIS_CHECKED_INTEGER(unsigned long)
LUMARIS_CHECKED_INTEGER(long long)
LUMARIS_CHECKED_INTEGER(unsigned long long)

#undef LUMARIS_CHECKED_INTEGER

}  // namespace luabind
