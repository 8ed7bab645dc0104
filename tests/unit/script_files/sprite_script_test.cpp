/*
 * Hands a luxAnimation to a script as a bound pointer and checks that the script's setters and
 * getters act on the C++ object itself, by reading the results both in Lua and through the object
 * afterwards.
 */
#include <gtest/gtest.h>

#include "platform/drawing/luxAnimation.h"
#include "script/ScriptHost.h"
#include "script/ScriptLuabind.h"

TEST(SpriteScripts, SpriteAndAnimationMethods) {
  CScriptHost& host = CScriptHost::Instance();
  // Four frames of 16 x 8 at 10 frames per second with no texture.
  luxAnimation anim(nullptr, 4, 10.0f, 0, 0, 16, 8);
  anim.SetOrigWidth(64);
  ASSERT_TRUE(host.DoString(
      "function Use(a)\n"
      "  a:SetColor('0x80FF0000')\n"
      "  local c = a:GetColorStr()\n"
      "  a:SetVertexColor('255', 2)\n"
      "  a:SetVertexColor('0xFFFFFFFF', 9)\n"
      "  a:SetMaskScale(2, 3)\n"
      "  local sx, sy = a:GetMaskScale()\n"
      "  a:SetFrame(3)\n"
      "  a:SetMode(5)\n"
      "  a:SetHotSpot(4, 2)\n"
      "  a:SetSpeed(20)\n"
      "  a:SetFlip(true, false, false)\n"
      "  return c .. '|' .. a:GetColor(2) .. '|' .. sx .. ',' .. sy .. '|' .. a:GetFrame() .. '|' ..\n"
      "         a:GetWidth() .. 'x' .. a:GetHeight() .. '|' .. a:GetHotX() .. '|' .. a:GetSpeed() .. '|' ..\n"
      "         tostring(a:IsPlaying()) .. '|' .. a:GetTexture()\n"
      "end\n"));
  // Index 9 is outside the four corners and changes nothing, so corner 0 keeps the colour set
  // first; the texture reads 0 and playing is false because Play was never called.
  EXPECT_EQ("0x80FF0000|255|2,3|3|16x8|4|20|false|0", host.CallFunction<std::string>("Use", &anim));
  EXPECT_EQ(0x80FF0000u, anim.GetColor(0));
  EXPECT_EQ(255u, anim.GetColor(2));
  EXPECT_EQ(5, anim.GetMode());
}
