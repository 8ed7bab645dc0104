// Global script functions on game objects' geometry: "IsIntersect",
// "ScreenToLocal", "LocalToScreen", "ScreenToTexture", "TextureToScreen".

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Engine/GameObjectBase.h"
#include "Orrery/Engine/GameObjectGeometry.h"
#include "framework/bindings/FrameworkBindings.h"

namespace {

using Orrery::CGameObjectBase;

bool ScriptIsIntersect(CGameObjectBase* a, CGameObjectBase* b, int threshold) {
  return a && b && Orrery::IsIntersect(*a, *b, threshold);
}
// A nil object gives the point back.
template <luxVector (*Convert)(const CGameObjectBase&, const luxVector&)>
luxVector ScriptConvert(CGameObjectBase* object, const luxVector& point) {
  return object ? Convert(*object, point) : point;
}

// "Local": pixels from the object's position, before its angle and scale;
// "texture": pixels of its picture from the top-left corner of its frame.
const script::SDoc kGeometryFunctionDocs[] = {
    {"IsIntersect(a, b, threshold)",
     "True when a pixel of one object's picture with alpha above `threshold` (0..255) "
     "lies on such a pixel of the other's; false for nil, no picture or a scale of 0."},
    {"ScreenToLocal(object, point)",
     "A screen point in the object's own pixels from its position, before its angle and "
     "scale; the point itself for nil or a scale of 0."},
    {"LocalToScreen(object, point)",
     "A point in the object's own pixels (from its position) on the screen; the point "
     "itself for nil."},
    {"ScreenToTexture(object, point)",
     "A screen point in the pixels of the object's picture, from the top-left corner "
     "of its frame; the point itself for nil or a scale of 0."},
    {"TextureToScreen(object, point)",
     "A pixel of the object's picture (from its frame's top-left corner) on the "
     "screen; the point itself for nil."},
};

}  // namespace

void RegisterGameObjectGeometryFunctions(lua_State* L) {
  using namespace luabind;
  module(L)[
      def("IsIntersect", &ScriptIsIntersect),
      def("ScreenToLocal", &ScriptConvert<&Orrery::ScreenToLocal>),
      def("LocalToScreen", &ScriptConvert<&Orrery::LocalToScreen>),
      def("ScreenToTexture", &ScriptConvert<&Orrery::ScreenToTexture>),
      def("TextureToScreen", &ScriptConvert<&Orrery::TextureToScreen>)];
  script::Describe(kGeometryFunctionDocs);
}
