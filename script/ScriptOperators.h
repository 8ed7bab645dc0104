#pragma once
// The operators of every bound object: tostring, "..", "==", "<", "<=", "#",
// calls and arithmetic. luabind puts one function per operator into the
// metatable that all its script objects share (and the fast methods' direct
// look-up metatables copy it); these take their place.
//
// An operator the object's class binds is called as luabind calls it (its
// argument conversion checks a deleted object like every other binding). With
// none bound, a live object keeps luabind's answers ("CEntity object: 0x..."
// for tostring, "==" the same object, any other operator the script error
// "class CEntity: no __lt operator defined.") for either operand, also when the
// bound object is the right-hand one ("x" .. e).
//
// An operand that is a deleted engine object never reaches the object: tostring
// gives "CEntity object: deleted", "==" is false (a deleted object equals no
// other value; Lua's own identity still makes e == e true), and every other
// operator is the script error "attempt to use a deleted engine object ...".
//
// A class itself reads as "class CEntity" (luabind's tostring added the C++
// type's name: "class Vector (luxVector)").

struct lua_State;

namespace script {

// Puts the operators into luabind's metatable of script objects, and the
// classes' tostring into its metatables of classes. Call once, right after
// luabind::open and before any class is bound.
void InstallObjectOperators(lua_State* L);

}  // namespace script
