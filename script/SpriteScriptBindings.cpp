// The script classes "spr" (sprites) and "Animation" (frame animations, based
// on "spr"). Scripts get them from entities and cannot construct them.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <luabind/luabind.hpp>
#include <luabind/out_value_policy.hpp>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/core/LUX_Gfx.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/files/TextConvert.h"
#include "script/FastMethods.h"
#include "script/ScriptBindings.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

namespace {

// Vertex indexes from scripts: 0..3 (and -1, all four, where a setter allows
// it). Any other index changes nothing and is warned about.
bool VertexIndexOk(int index, bool allowAll, const char* function) {
  if ((index >= 0 && index <= 3) || (allowAll && index == -1)) return true;
  CGameLog::Instance().Warning(std::string("(") + function + ") Vertex index " + std::to_string(index) +
                               " is not one of the sprite's four vertices; ignored.");
  return false;
}

void SprSetColor(luxSprite& s, const std::string& text) { s.SetVertexColor(ParseColorString(text), -1); }
// Colours reach the scripts as numbers (0 .. 2^32 - 1).
double SprGetColor(const luxSprite& s, int index) {
  return VertexIndexOk(index, false, "GetColor") ? static_cast<double>(s.GetColor(index)) : 0.0;
}
void SprGetMaskOffset(const luxSprite& s, float& x, float& y) { s.GetMaskOffset(&x, &y); }
void SprGetMaskScale(const luxSprite& s, float& x, float& y) { s.GetMaskScale(&x, &y); }
float SprWidth(const luxSprite& s) { return s.GetWidth(); }
float SprHeight(const luxSprite& s) { return s.GetHeight(); }

void AnimSetVertexColor(luxAnimation& a, const std::string& text, int index) {
  if (VertexIndexOk(index, true, "SetVertexColor")) a.SetVertexColor(ParseColorString(text), index);
}
std::string AnimGetColorStr(const luxAnimation& a) { return FormatHex32(a.GetColor(0)); }
// Texture handles travel as numbers (script/ScriptNumbers.h). A number that is
// not a live texture (made up, or a texture freed since) is a script error and
// changes nothing; 0 means no texture.
void AnimSetTexture(luxAnimation& a, double number) {
  HTEXTURE texture = script::TextureFromNumber(number, "Animation:SetTexture");
  if (texture && !luxGfxIsTexture(texture)) script::ThrowNotATexture(number, "Animation:SetTexture");
  a.SetTexture(texture);
}
double AnimGetTexture(const luxAnimation& a) { return script::NumberFromTexture(a.GetTexture()); }

}  // namespace

void RegisterSpriteBindings(lua_State* L) {
  using namespace luabind;
  module(L)[
      class_<luxSprite>("spr")
          .def("SetFlip", &luxSprite::SetFlip)
          .def("SetColor", &SprSetColor)
          .def("GetColor", &SprGetColor)
          .def("GetWidth", &SprWidth)
          .def("GetHeight", &SprHeight)
          .def("SetMaskHotSpot", &luxSprite::SetMaskHotSpot)
          .def("SetMaskOffset", &luxSprite::SetMaskOffset)
          .def("GetMaskOffset", &SprGetMaskOffset, pure_out_value(_2) + pure_out_value(_3))
          .def("SetMaskScale", &luxSprite::SetMaskScale)
          .def("GetMaskScale", &SprGetMaskScale, pure_out_value(_2) + pure_out_value(_3))
          .def("SetClampMode", &luxSprite::SetClampMode)
          .def("GetClampMode", &luxSprite::GetClampMode),
      class_<luxAnimation, luxSprite>("Animation")
          .def("Play", &luxAnimation::Play)
          .def("Stop", &luxAnimation::Stop)
          .def("Resume", &luxAnimation::Resume)
          .def("IsPlaying", &luxAnimation::IsPlaying)
          .def("GetFrame", &luxAnimation::GetFrame)
          .def("SetFrame", &luxAnimation::SetFrame)
          .def("GetFrames", &luxAnimation::GetFrames)
          .def("SetFrames", &luxAnimation::SetFrames)
          .def("Rewind", &luxAnimation::Rewind)
          .def("SetOrigWidth", &luxAnimation::SetOrigWidth)
          .def("SetMode", &luxAnimation::SetMode)
          .def("GetMode", &luxAnimation::GetMode)
          .def("SetHotSpot", &luxAnimation::SetHotSpot)
          .def("GetHotX", &luxAnimation::GetHotX)
          .def("GetHotY", &luxAnimation::GetHotY)
          .def("SetBlendMode", &luxAnimation::SetBlendMode)
          .def("GetBlendMode", &luxAnimation::GetBlendMode)
          .def("SetSpeed", &luxAnimation::SetSpeed)
          .def("GetSpeed", &luxAnimation::GetSpeed)
          .def("SetVertexColor", &AnimSetVertexColor)
          .def("GetColorStr", &AnimGetColorStr)
          .def("ChangeTextureRect", &luxAnimation::ChangeTextureRect)
          .def("SetTextureRect", &luxAnimation::SetTextureRect)
          .def("SetTexture", &AnimSetTexture)
          .def("GetTexture", &AnimGetTexture)];
  // Frame changes are per-frame script work (see script/FastMethods.h).
  script::UseFastMethods<luxAnimation>({FAST_METHOD(luxAnimation, SetFrame), FAST_METHOD(luxAnimation, GetFrame)});
}
