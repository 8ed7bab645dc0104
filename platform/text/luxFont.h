// Bitmap fonts: a set of glyphs, each a rectangle of one of the font's textures
// with the metrics that place it. Loaded from the binary, text or XML form of the
// bitmap-font format or from the older "[LUXFONT]" form (told apart by the file's
// first three bytes). Text is UTF-8, converted once per distinct text to UTF-16
// and drawn one glyph per code unit, with "<color:RRGGBB>" ... "</color>" markup,
// left/right/centred and justified lines, and word-wrapped boxes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/GfxTypes.h"

class luxFont {
 public:
  // The part of a texture a glyph shows: texture, source rectangle and its
  // texture coordinates.
  struct GlyphSprite {
    luxTexture* texture = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  };

  struct CharData {
    std::shared_ptr<GlyphSprite> sprite;
    float pre = 0, post = 0;         // "[LUXFONT]" spacing before and after
    float width = 0, height = 0;     // XML form only; not used in layout
    float xOffset = 0, yOffset = 0;  // bitmap forms: picture relative to the pen
    float xAdvance = 0;              // bitmap forms: pen advance
  };

  // Alignment bits: horizontal (align & 3) and vertical in a box (align & 12).
  enum : int { AlignLeft = 0, AlignRight = 1, AlignCenter = 2, AlignTop = 0, AlignBottom = 4, AlignMiddle = 8 };

  // Longest text the box operations lay out, in UTF-16 code units.
  static constexpr size_t kMaxBoxText = 2047;
  // Distinct texts whose conversion a font remembers.
  static constexpr size_t kWideCacheLimit = 1024;

  luxFont(const std::string& fileName, bool mipmap);
  // The built-in "SystemFont" over the given glyph sheet, which the font takes.
  explicit luxFont(luxTexture* texture);
  virtual ~luxFont();
  luxFont(const luxFont&) = delete;
  luxFont& operator=(const luxFont&) = delete;

  virtual void Render(float x, float y, int align, const std::string& text);
  // Draws the text as it is: "<" starts no colour tag, so text from scripts,
  // error messages and typed input shows every character ("'<name>' expected").
  void RenderLiteral(float x, float y, int align, const std::string& text);
  virtual void RenderWide(float x, float y, int align, const std::u16string& text);
  virtual float GetTextWidth(const std::u16string& text, bool multiline);

  // printf-style formatting for formats written in code (at most 2047 bytes of
  // result). Display text must go through Render, never as the format.
  void RenderFormatted(float x, float y, int align, const char* format, ...) __attribute__((format(printf, 5, 6)));
  // Word-wraps the text into the box and draws it. The text is copied as it
  // is: it is never a format.
  void RenderFormattedInBox(float x, float y, float width, float height, int align, const std::string& text);
  // The lines the text takes wrapped at blanks to the width.
  int CountWrappedLines(float width, const std::string& text);
  float MeasureTextUtf8(const std::string& text);
  float MeasureText(const std::u16string& text, bool multiline);

  // The box layout without drawing: the text with the line breaks put in, the
  // number of lines minus one, and the top-left drawing position.
  std::u16string LayoutInBox(float x, float y, float width, float height, int align, const std::u16string& text,
                             float* outX, float* outY, int* outBreaks);

  void SetColor(uint32_t c) { color = baseColor = c; }
  uint32_t GetColor() const { return color; }
  uint32_t GetBaseColor() const { return baseColor; }
  void SetZ(float depth) { z = depth; }
  float GetZ() const { return z; }
  void SetGlyphBlend(int b) { blend = b; }
  int GetGlyphBlend() const { return blend; }
  float GetHeight() const { return height; }
  bool HasBitmapMetrics() const { return bitmapMetrics; }
  const std::string& GetName() const { return name; }

  std::shared_ptr<CharData> FindGlyph(uint32_t code) const;
  void AddGlyph(uint32_t code, std::shared_ptr<CharData> glyph);
  void SetTexture(unsigned index, luxTexture* texture);
  luxTexture* GetTexture(unsigned index) const;
  size_t GlyphCount() const;

  // The UTF-16 form of a UTF-8 text, remembered per font. Invalid sequences
  // become U+FFFD. The reference is valid until the next conversion.
  const std::u16string& ToWide(const std::string& text);
  size_t WideCacheSize() const { return wideCache.size(); }

  // The built-in font's description ("[LUXFONT]" form) and glyph sheet (PNG).
  static const std::string& SystemFontDescription();
  static const unsigned char* SystemFontPicture(size_t* size);

  // Public: the resource script's font kind, the application's font settings
  // and the text entities set these directly.
  float scale = 1.0f;
  float proportion = 1.0f;
  float rotation = 0.0f;
  float tracking = 0.0f;
  float lineSpacing = 1.0f;
  float justifyWidth = 0.0f;

 private:
  void Load(const char* description, luxTexture* pageTexture, bool mipmap);
  void LoadLuxFont(const char* description, luxTexture* pageTexture, bool mipmap);
  bool LoadXml();
  void LoadBitmapData(const struct BitmapFontData& data);
  std::shared_ptr<GlyphSprite> MakeSprite(luxTexture* texture, float x, float y, float w, float h);

  const CharData* Resolve(char16_t c) const;
  float Advance(const CharData& g) const;
  float MeasureRange(const char16_t* p, size_t n, bool multiline) const;
  float TextWidthRange(const char16_t* p, size_t n, bool multiline) const;
  void DrawGlyph(const CharData& g, float x, float y, float hscale, float vscale);
  size_t ApplyTag(const char16_t* p, size_t i, size_t n);

  std::string name;
  std::vector<luxTexture*> textures;
  std::vector<std::shared_ptr<CharData>> glyphTable;
  std::map<uint32_t, std::shared_ptr<CharData>> highGlyphs;
  float height = 0.0f;
  float spacingX = 0.0f, spacingY = 0.0f;
  uint32_t color = 0xFFFFFFFFu;
  uint32_t baseColor = 0xFFFFFFFFu;
  float z = 0.5f;
  int blend = 2;
  bool bitmapMetrics = false;
  bool literal = false;  // while RenderLiteral draws: no colour tags
  std::unordered_map<std::string, std::u16string> wideCache;
  luxQuadRecord quad;  // reused for every glyph drawn
};
