// Script class "CreditsText" and "CreateCreditsText".

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

#include "framework/Entity.h"
#include "src/Base/ScriptBindings.h"
#include "src/Credits/CreditsText.h"

using namespace luabind;

namespace {
// The rectangle becomes the roll's clipping rectangle, whole pixels (see
// "CRenderClipper:SetClippingRect"): NaN, infinite and huge numbers are the
// script's error.
void Credits_SetRect(Orrery::CCreditsText& c, double x, double y, double w, double h) {
  // The check runs before the casts because a double beyond float's range, or a NaN, has no
  // defined conversion to a float.
  script::RequirePixelArguments("CreditsText:SetRect", {x, y, w, h});
  c.SetRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

// The help texts handed to script::Describe once the bindings exist. Each key is written the way a
// script calls the class or function.
const script::SDoc kCreditsDocs[] = {
    {"CreditsText",
     "The credits roll: logos, headings from the text table and names, scrolling up through a "
     "rectangle and starting again from the bottom once all have passed the top."},
    {"CreditsText:SetRect(x, y, width, height)",
     "The rectangle the credits scroll through, in screen pixels (they "
     "are clipped to it and start just below it); a NaN, infinite or huge number is an error."},
    {"CreateCreditsText()", "Makes a credits roll in the engine; give it its rectangle with `SetRect`."},
};
}  // namespace

void RegisterCreditsBindings(lua_State* L) {
  // CreditsText is registered with CEntity as its base, so a script can call the entity's own
  // methods on a roll. CreateCreditsText hands the script a roll made with new.
  module(L)[
      class_<Orrery::CCreditsText, bases<SOLVFramework::CEntity>>("CreditsText")
          .def("SetRect", &Credits_SetRect),
      def("CreateCreditsText", &Orrery::CreateCreditsText)
  ];
  script::Describe(kCreditsDocs);
}
