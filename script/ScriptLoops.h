#pragma once
// Loops over an engine container for scripts ("for object in
// play_field:GetObjects() do ... end"). Include only in binding .cpp files.
//
// The loop walks a snapshot taken when it is asked for: the container's
// objects as checked references (script/CheckedPointer.h), in a table the
// loop function keeps. What the loop's body does to the container (objects
// made, removed or deleted, the container itself deleted) changes nothing in
// the walk, and an object deleted since it was taken is the deleted-object
// error when the script uses it. Before, luabind's STL iterator walked the
// container itself: an object made inside the loop reallocated the vector
// under it, and a loop kept after the container's owner was deleted read
// freed memory.

#include <luabind/luabind.hpp>

#include "script/CheckedPointer.h"

namespace script {

// A loop function handed to a script (the reference names its type "iterator").
struct SLoop {
  luabind::object function;
};

// The loop function of a snapshot: the table (upvalue 1) and the position
// reached (upvalue 2); its next value on each call, nil at the end.
int NextSnapshotValue(lua_State* L);

// The loop function over the objects `pointerOf` gives for each element of
// `range` (pointers to live objects).
template <class Range, class PointerOf>
SLoop SnapshotLoop(lua_State* L, const Range& range, PointerOf pointerOf) {
  lua_createtable(L, static_cast<int>(range.size()), 0);
  int i = 0;
  for (const auto& element : range) {
    auto* object = pointerOf(element);
    luabind::default_converter<decltype(object)>().apply(L, object);
    lua_rawseti(L, -2, ++i);
  }
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, &NextSnapshotValue, 2);
  SLoop loop{luabind::object(luabind::from_stack(L, -1))};
  lua_pop(L, 1);
  return loop;
}

}  // namespace script

namespace luabind {

template <>
struct default_converter<script::SLoop> : native_converter_base<script::SLoop> {
  static int compute_score(lua_State*, int) { return -1; }  // never an argument
  script::SLoop from(lua_State*, int) { return {}; }
  void to(lua_State* L, const script::SLoop& loop) { loop.function.push(L); }
};

namespace detail {
// Its name in the bindings' signatures (the reference's list of types).
template <>
struct type_to_string<script::SLoop> {
  static void get(lua_State* L) { lua_pushliteral(L, "iterator"); }
};
}  // namespace detail

}  // namespace luabind
