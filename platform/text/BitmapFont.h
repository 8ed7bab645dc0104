// Bitmap-font data (pages and one record per character) and the loaders of its
// text and binary file forms. The font (luxFont) opens the file, picks the form
// by the first three bytes and turns the filled record into glyphs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct BitmapCharRecord {
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t xOffset = 0, yOffset = 0;
  int16_t xAdvance = 0;
  int16_t page = 0;
  uint32_t channel = 0;
  std::vector<int32_t> kerning;  // pairs: second character id, amount
};

struct BitmapFontData {
  int16_t lineHeight = 0;
  int16_t base = 0;
  int16_t scaleW = 0, scaleH = 0;
  BitmapCharRecord defaultChar;
  bool hasOutline = false;
  float scale = 1.0f;
  std::map<int, std::unique_ptr<BitmapCharRecord>> chars;
  std::vector<std::string> pages;
};

namespace acGraphics {

class CFontLoader {
 public:
  // Takes over the open file (closed when Load returns, or by the destructor).
  CFontLoader(FILE* f, BitmapFontData* data, const std::string& fontFileName)
      : file(f), font(data), fontFile(fontFileName) {}
  virtual ~CFontLoader();
  CFontLoader(const CFontLoader&) = delete;
  CFontLoader& operator=(const CFontLoader&) = delete;

  // 0 when the file was read, -1 when it was rejected or found damaged (what
  // was read before the damage stays in the data).
  virtual int Load() = 0;
  // What was wrong with the file when Load gave -1 (may be empty).
  const std::string& Problem() const { return problem; }

  void SetPageFile(int id, const std::string& pageFile);
  void SetOutline(int thickness) { outlineThickness = thickness; }
  void SetCommon(int lineHeight, int base, int scaleW, int scaleH, int pageCount, bool packed);
  void AddCharRecord(int id, int x, int y, int width, int height, int xOffset, int yOffset, int xAdvance, int page,
                     int channelValue);
  void AddKerning(int first, int second, int amount);

 protected:
  void CloseFile();

  FILE* file;
  BitmapFontData* font;
  std::string fontFile;
  int outlineThickness = 0;
  std::string problem;
};

class CFontLoaderTextFormat : public CFontLoader {
 public:
  using CFontLoader::CFontLoader;
  int Load() override;
};

class CFontLoaderBinaryFormat : public CFontLoader {
 public:
  using CFontLoader::CFontLoader;
  int Load() override;
};

}  // namespace acGraphics
