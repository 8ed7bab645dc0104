#pragma once
// What every bound class, method, property, constructor, operator, global
// function and value means, written beside its registration. The script
// reference (docs/script-api.md, written by tools/scriptapi) shows each item
// with its argument names and meaning, and its check fails when a registration
// has no description or a description names nothing registered; the errors of
// a call whose arguments match none of its forms name the arguments from here
// (script/ArgumentErrors.h).
//
// A binding file keeps a table next to its registration function and hands it
// over there (one call, no other work at start-up; the text is read only by the
// reference and by an error report):
//
//   const script::SDoc kTimerDocs[] = {
//       {"Timer", "A list of timed calls that its owner advances every frame."},
//       {"Timer:Clear()", "Drops every call still waiting."},
//   };
//   void RegisterTimer(lua_State* L) {
//     module(L)[class_<Orrery::Timer>("Timer").def("Clear", &Orrery::Timer::Clear)];
//     script::Describe(kTimerDocs);
//   }
//
// The item is written as a script writes the call:
//   "CEntity"                 the class itself (or a global value: "DEFAULT_TAG_NAME")
//   "CEntity:SetXY(x, y)"     a method with the names of its arguments (its object left out)
//   "Vector.x"                a property
//   "Vector(x, y)"            a constructor (the class called like a function)
//   "Vector:__add(other)"     an operator, by its Lua name (__add, __sub, __mul,
//                             __div, __unm, __eq, __lt, __le, __tostring, ...)
//   "CGameObject.GetPhysicsWorld()"  a function of the class (bound with .scope[])
//   "GetMousePos()"           a global function
// A name bound with several argument lists has one item per count of arguments
// ("CEntity:Log(text)" serves both Log(string) and Log(number)). The meaning is
// one line: units and ranges, what nil means, what a failure returns.

#include <cstddef>
#include <string>
#include <vector>

namespace script {

struct SDoc {
  const char* item;
  const char* meaning;
};

// Keeps the table (not a copy: it must be static) for the reference and the
// error reports; `file` names the binding file in the check's messages.
void DescribeTable(const SDoc* docs, std::size_t count, const char* file);

template <std::size_t N>
void Describe(const SDoc (&docs)[N], const char* file = __builtin_FILE()) {
  DescribeTable(docs, N, file);
}

// One description, read.
struct SDocEntry {
  std::string owner;              // the class of a method or property; empty otherwise
  std::string name;               // method, property, function, constructor's class, class or value
  std::vector<std::string> args;  // the argument names
  bool call = false;              // written with parentheses (method, function, constructor)
  bool property = false;          // "Class.name"
  bool classFunction = false;     // "Class.Name(a)": a function called on the class
  std::string meaning;
  std::string item;  // as written
  std::string file;  // the binding file
};

// Every description handed over so far, read. `errors` gets one line per item
// that cannot be read (no name, an argument that is no name, an empty meaning,
// a meaning of more than one line or with a "|", an item given twice).
std::vector<SDocEntry> DescribedEntries(std::vector<std::string>* errors = nullptr);

// One table read the same way, after the entries `more` (whose items it must
// not give again).
std::vector<SDocEntry> ReadDescriptions(const SDoc* docs, std::size_t count, const char* file,
                                        std::vector<std::string>* errors, std::vector<SDocEntry> more = {});

// The description of a method (owner = its class), a global function or a
// constructor (owner empty, name the class) that takes `arity` arguments; with
// `arity` -1, of a class or global value (owner empty); with `property`, of the
// owner's property. nullptr when there is none.
const SDocEntry* FindDescription(const std::string& owner, const std::string& name, int arity, bool property = false);

}  // namespace script
