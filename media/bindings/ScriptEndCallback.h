#pragma once
// End callbacks that call into the scripts (through the script host, so a
// script error is reported and the audio update goes on).

#include <functional>
#include <string>

#include <luabind/object_fwd.hpp>

namespace Orrery {

// Calls the global script function `function` without arguments.
std::function<void()> MakeFunctionEndCallback(const std::string& function);
// Calls self:method(). The object stays referenced while the callback exists;
// the reference is released with the callback (never after the script state
// has closed).
std::function<void()> MakeMethodEndCallback(const std::string& method, const luabind::adl::object& self);
// Calls self:<name>() for the name given at the call; the object is held as above.
std::function<void(const std::string&)> MakeMethodCaller(const luabind::adl::object& self);

}  // namespace Orrery
