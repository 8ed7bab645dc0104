// Script class "CreditsText" and "CreateCreditsText".

#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptRegistry.h"

#include "framework/Entity.h"
#include "src/Credits/CreditsText.h"

using namespace luabind;

namespace {

void RegisterCredits() {
  module(CScriptHost::Instance().GetState())[
      class_<Orrery::CCreditsText, bases<SOLVFramework::CEntity>>("CreditsText")
          .def("SetRect", &Orrery::CCreditsText::SetRect),
      def("CreateCreditsText", &Orrery::CreateCreditsText)
  ];
}

bool sRegistered = QueueFileRegistration(&RegisterCredits, 46);

}  // namespace
