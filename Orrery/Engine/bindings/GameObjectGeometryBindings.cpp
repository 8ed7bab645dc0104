// Global script functions on game objects' geometry: "IsIntersect",
// "ScreenToLocal", "LocalToScreen", "ScreenToTexture", "TextureToScreen".

#include "script/CheckedPointer.h"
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

}  // namespace

void RegisterGameObjectGeometryFunctions(lua_State* L) {
  using namespace luabind;
  module(L)[
      def("IsIntersect", &ScriptIsIntersect),
      def("ScreenToLocal", &ScriptConvert<&Orrery::ScreenToLocal>),
      def("LocalToScreen", &ScriptConvert<&Orrery::LocalToScreen>),
      def("ScreenToTexture", &ScriptConvert<&Orrery::ScreenToTexture>),
      def("TextureToScreen", &ScriptConvert<&Orrery::TextureToScreen>)];
}
