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
#include "script/ScriptDocs.h"
#include "script/ScriptIntegers.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

namespace {

// Vertex indexes from scripts: 0..3 (and -1, all four, where a setter allows
// it). Any other index changes nothing and is warned about.
bool VertexIndexOk(int index, bool allowAll, const char* function) {
  // Indexes 0 to 3 always pass; -1 passes only when allowAll is set. For example, GetColor(-1) is
  // called with allowAll false, so it warns and gets false, while SetVertexColor(color, -1) is
  // called with true and reaches the sprite as "all four".
  if ((index >= 0 && index <= 3) || (allowAll && index == -1)) return true;
  // The warning names the script function and the rejected index, e.g. "(GetColor) Vertex index 7
  // ..." for 7. Nothing is raised, so the script carries on.
  CGameLog::Instance().Warning(std::string("(") + function + ") Vertex index " + std::to_string(index) +
                               " is not one of the sprite's four vertices; ignored.");
  // Callers test this result and skip the sprite call entirely, so a bad index changes no colour.
  return false;
}

// The rectangle becomes whole pixels when frames are laid out: NaN, infinite
// and huge numbers are script errors (checked as the script gave them).
void AnimSetTextureRect(luxAnimation& a, double x, double y, double width, double height) {
  // The check runs on the doubles before the casts below, so a value is judged as the script
  // passed it, not after it has been narrowed to float. The error message names the script-facing
  // method.
  script::RequirePixelArguments("Animation:SetTextureRect", {x, y, width, height});
  // The narrowing to float happens only once the four numbers are checked; the animation's setter
  // takes floats.
  a.SetTextureRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
}
// The -1 index sets all four corners at once, so no index check is needed. How the text becomes a
// colour (hex with "0x", decimal without) is up to ParseColorString.
void SprSetColor(luxSprite& s, const std::string& text) { s.SetVertexColor(ParseColorString(text), -1); }
// Colours reach the scripts as numbers (0 .. 2^32 - 1).
double SprGetColor(const luxSprite& s, int index) {
  // A 32-bit colour fits exactly in a double: 0xFF0000FF reaches the script as 4278190335. A
  // rejected index also gives 0, a colour in its own right, so only the warning tells the two
  // apart.
  return VertexIndexOk(index, false, "GetColor") ? static_cast<double>(s.GetColor(index)) : 0.0;
}
// Both values are written through references. The binding marks arguments 2 and 3 as pure out
// values, so a script calls GetMaskOffset() with no arguments and receives x, y as two results.
void SprGetMaskOffset(const luxSprite& s, float& x, float& y) { s.GetMaskOffset(&x, &y); }
// The same shape as the offset getter, so scripts read the mask scale as two results too.
void SprGetMaskScale(const luxSprite& s, float& x, float& y) { s.GetMaskScale(&x, &y); }
// These are free functions that take the sprite by const reference; luabind passes the object
// itself as the first argument.
float SprWidth(const luxSprite& s) { return s.GetWidth(); }
float SprHeight(const luxSprite& s) { return s.GetHeight(); }

// Unlike spr:SetColor, this setter checks the index first and accepts -1 for all four corners. An
// index such as 4 leaves every corner as it was and only logs a warning.
void AnimSetVertexColor(luxAnimation& a, const std::string& text, int index) {
  if (VertexIndexOk(index, true, "SetVertexColor")) a.SetVertexColor(ParseColorString(text), index);
}
// Only corner 0 is read. The text form is FormatHex32's, and the docs give it as upper-case
// "0xAARRGGBB".
std::string AnimGetColorStr(const luxAnimation& a) { return FormatHex32(a.GetColor(0)); }
// Texture handles travel as numbers (script/ScriptNumbers.h). A number that is
// not a live texture (made up, or a texture freed since) is a script error and
// changes nothing; 0 means no texture.
void AnimSetTexture(luxAnimation& a, double number) {
  // Converted under the script-facing name. A number of 0 gives a null handle, which skips the
  // liveness test below and clears the texture.
  HTEXTURE texture = script::TextureFromNumber(number, "Animation:SetTexture");
  // A non-zero handle that the graphics layer does not report as a live texture raises here,
  // before SetTexture, so the animation keeps the texture it had.
  if (texture && !luxGfxIsTexture(texture)) script::ThrowNotATexture(number, "Animation:SetTexture");
  // This point is reached only with a null handle or a live texture.
  a.SetTexture(texture);
}
// This is the inverse of TextureFromNumber, so the number read here can be handed back to
// SetTexture unchanged; no texture reads as 0.
double AnimGetTexture(const luxAnimation& a) { return script::NumberFromTexture(a.GetTexture()); }

// Blend bits and colours as scripts pass them.
const script::SDoc kSpriteDocs[] = {
    {"spr",
     "A picture: a rectangle of a texture with a hot spot, corner colours, flips and an optional mask texture; "
     "scripts get them from entities and resources."},
    {"spr:SetFlip(flipX, flipY, flipHotSpot)",
     "Mirrors the picture left-right and/or top-bottom; flipHotSpot "
     "mirrors its hot spot with it (the mask does not flip)."},
    {"spr:SetColor(color)",
     "Sets the four corner colours from a colour string \"0xAARRGGBB\" (a text without 0x is "
     "a decimal number)."},
    {"spr:GetColor(corner)",
     "The colour of a corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) as a "
     "number 0xAARRGGBB; another index gives 0 and a Warning row."},
    {"spr:GetWidth()", "Its width in pixels (of one frame for an animation)."},
    {"spr:GetHeight()", "Its height in pixels."},
    {"spr:SetMaskHotSpot(x, y)",
     "The point of the mask, in its pixels, that lies at the picture's top-left corner "
     "(reset by a new mask)."},
    {"spr:SetMaskOffset(x, y)", "Moves the mask by (x, y) pixels against the picture (reset by a new mask)."},
    {"spr:GetMaskOffset()", "The mask's offset: x, y."},
    {"spr:SetMaskScale(x, y)", "Scales the mask's offset (1, 1 by default)."},
    {"spr:GetMaskScale()", "The mask scale: x, y."},
    {"spr:SetClampMode(clamp)",
     "true (the default): texture coordinates stop at the texture's edges; false: it "
     "repeats."},
    {"spr:GetClampMode()", "True when texture coordinates stop at the texture's edges."},
    {"Animation",
     "A picture whose frames, equally sized cells of one texture, play at a speed: once, in a loop, "
     "backwards or ping-pong (a resource script Animation, an entity's picture)."},
    {"Animation:Play()", "Plays from the first frame (the last when backwards)."},
    {"Animation:Stop()", "Stops on the current frame."},
    {"Animation:Resume()", "Plays on from the current frame."},
    {"Animation:IsPlaying()", "True while it plays."},
    {"Animation:GetFrame()", "The frame shown, from 0."},
    {"Animation:SetFrame(frame)", "Shows a frame, from 0 (taken modulo the frame count)."},
    {"Animation:GetFrames()", "The number of frames."},
    {"Animation:SetFrames(count)", "Sets the number of frames."},
    {"Animation:Rewind(toLast)", "Shows the last frame (true) or the first (false)."},
    {"Animation:SetOrigWidth(width)", "The texture width in pixels over which the frames are laid out in rows."},
    {"Animation:SetMode(mode)",
     "How it plays, a sum of bits: 1 backwards, 2 ping-pong, 4 loop (4, forwards looping, "
     "is the default); goes back to the first frame (last when backwards)."},
    {"Animation:GetMode()", "Its mode bits (1 backwards, 2 ping-pong, 4 loop)."},
    {"Animation:SetHotSpot(x, y)",
     "The point of a frame, in pixels from its top-left corner, that lies at the "
     "drawing position."},
    {"Animation:GetHotX()", "Its hot spot's x."},
    {"Animation:GetHotY()", "Its hot spot's y."},
    {"Animation:SetBlendMode(mode)",
     "Blend bits: 1 colour added (else multiplied), 2 alpha blending (else additive), "
     "4 depth written; 2 is the default."},
    {"Animation:GetBlendMode()", "Its blend bits."},
    {"Animation:SetSpeed(fps)", "Sets its speed in frames per second."},
    {"Animation:GetSpeed()", "Its speed in frames per second."},
    {"Animation:SetVertexColor(color, corner)",
     "Sets one corner's colour (0 top-left to 3 bottom-left, -1 all four) "
     "from a colour string; another index: a Warning row."},
    {"Animation:GetColorStr()", "The top-left corner's colour as \"0xAARRGGBB\" (upper-case)."},
    {"Animation:ChangeTextureRect(dx, dy)",
     "Scrolls the shown part of the texture by (dx, dy) texels, wrapping round "
     "the texture."},
    {"Animation:SetTextureRect(x, y, w, h)",
     "Sets the first frame's rectangle in the texture, in texels; a NaN, infinite or huge number is an error."},
    {"Animation:SetTexture(texture)",
     "Draws another texture, a number from `GetTexture` (0 none); a number that is no "
     "live texture is an error."},
    {"Animation:GetTexture()", "The number of the texture it draws; 0 for none."},
};

}  // namespace

// Both classes are registered in one module call. Animation is declared with luxSprite as its
// base, so every spr method also works on an Animation. The descriptions and the fast-method table
// follow.
void RegisterSpriteBindings(lua_State* L) {
  using namespace luabind;
  // Each def pairs a script name with either a luxSprite/luxAnimation member or one of the
  // wrappers above. The wrappers add checks or a number form that the bare members lack.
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
          .def("SetTextureRect", &AnimSetTextureRect)
          .def("SetTexture", &AnimSetTexture)
          .def("GetTexture", &AnimGetTexture)];
  // The doc table uses the same "Class:Method(args)" names as the defs above, so a method added to
  // the binding should get its own entry there. SetFrame and GetFrame are then handed to the
  // fast-method path as well.
  script::Describe(kSpriteDocs);
  // Frame changes are per-frame script work (see script/FastMethods.h).
  script::UseFastMethods<luxAnimation>({FAST_METHOD(luxAnimation, SetFrame), FAST_METHOD(luxAnimation, GetFrame)});
}
