#pragma once
// The generated parts of docs/script-api.md, written from a read interface
// (tools/scriptapi/ScriptApiReader.h) and the descriptions kept beside the
// registrations (script/ScriptDocs.h) in the terms a script author uses: Lua
// types (number, string, boolean, a class name) with the arguments' names, a
// method's object left out, values a binding hands back through reference
// arguments shown as results, and a meaning for every item.

#include <string>
#include <vector>

#include "script/ScriptDocs.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace scriptapi {

// What `all` has beyond `base`: the functions, classes and values that are new
// or whose overloads differ.
SInterface Difference(const SInterface& all, const SInterface& base);

// A C++ type as luabind names it ("float", "Vector const&", "CEntity*",
// "std::string const&") in a script's terms ("number", "Vector", "CEntity?",
// "string"). `registered` says whether the name is a bound class.
std::string ScriptType(const std::string& cppType, const SInterface& api);

// The text with every generated part ("classes", "functions", "values",
// "runner") written anew from the interfaces and the descriptions; the rest as
// it was. On a missing or unclosed marker the text comes back unchanged with
// `error` set.
std::string FillGeneratedParts(const std::string& text, const SInterface& engine, const SInterface& runner,
                               const std::vector<script::SDocEntry>& docs, std::string& error);

// What the descriptions lack or have too much, one line each: a class,
// constructor, method (per count of arguments), property, operator, global
// function or value registered in `api` without a description (when
// `requireEvery`), and a description that names nothing registered (a
// misspelled or removed name, or a count of arguments no form takes).
std::vector<std::string> CheckDescriptions(const SInterface& api, const std::vector<script::SDocEntry>& docs,
                                           bool requireEvery);

}  // namespace scriptapi
