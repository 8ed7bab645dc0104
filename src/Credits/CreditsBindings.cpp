// Script class "CreditsText" and "CreateCreditsText".

#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"

#include "framework/Entity.h"
#include "src/Base/ScriptBindings.h"
#include "src/Credits/CreditsText.h"

using namespace luabind;

void RegisterCreditsBindings(lua_State* L) {
  module(L)[
      class_<Orrery::CCreditsText, bases<SOLVFramework::CEntity>>("CreditsText")
          .def("SetRect", &Orrery::CCreditsText::SetRect),
      def("CreateCreditsText", &Orrery::CreateCreditsText)
  ];
}
