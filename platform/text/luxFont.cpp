/*
 * Builds a font's glyphs and page textures from one of several file forms, chosen by `Load` from
 * the first three bytes: the binary and text bitmap-font forms go through `CFontLoader`, XML goes
 * through `LoadXml`, and "[LUXFONT]" text goes through `LoadLuxFont`. Glyphs are stored by code,
 * below 0xFFFF in a vector and above it in a map. `bitmapMetrics` selects which of two metric
 * models measuring and drawing use. UTF-8 text is converted once to cached UTF-16, measured per
 * line with inline `<...>` tags skipped, and drawn quad by quad with colour tags, alignment and
 * justification. Box layout inserts line feeds by width, with extra rules for ideographic text.
 */
#include "platform/text/luxFont.h"

#include "platform/files/TextConvert.h"

#include <stdio_ext.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <utf8.h>

#include "Orrery/Saving/XMLDocument.h"
#include "platform/os/PathResolver.h"
#include "platform/resources/ResourceBackend.h"
#include "platform/text/BitmapFont.h"

namespace {

// Every texture load, log line and quad draw goes through the current backend.
luxResourceBackend& Backend() { return luxResourceBackend::Current(); }

// ---- line breaking of East Asian text -------------------------------------

bool IsIdeographic(char32_t c) {
  // Code point ranges treated as ideographic: inside them a line may break between any two units,
  // subject to the two lists below.
  return (c >= 0x2E80 && c < 0x2F00) || (c >= 0x2F00 && c < 0x2FDF) || (c >= 0x3000 && c < 0x303F) ||
         (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x3190 && c < 0x319F) ||
         (c >= 0x31C0 && c < 0x31EF) || (c >= 0x3400 && c < 0x4DBF) || (c >= 0x4E00 && c < 0x9FCF) ||
         (c >= 0xAC00 && c < 0xD7AF) || (c >= 0xF900 && c < 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEE) ||
         (c >= 0x20000 && c < 0x2A6DF);
}

// Both lists must stay sorted ascending, because `InList` uses `binary_search`. Characters in
// `kNoBreakAfter` may not end a line, and characters in `kNoBreakBefore` may not start one.
const char16_t kNoBreakAfter[] = {0x2018, 0x201C, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010,
                                  0x3014, 0x3016, 0x301A, 0x301D, 0xFF08, 0xFF3B, 0xFF5B};
const char16_t kNoBreakBefore[] = {
    0x2019, 0x201D, 0x2026, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x301B,
    0x301C, 0x301E, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x309D, 0x309E,
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC,
    0x30FD, 0x30FE, 0xFF01, 0xFF09, 0xFF0C, 0xFF0D, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF64, 0xFF65};

template <size_t N>
bool InList(const char16_t (&list)[N], char16_t c) {
  return std::binary_search(list, list + N, c);
}

// ---- small text helpers ---------------------------------------------------

// scanf "%x": blanks, an optional 0x prefix, hexadecimal digits.
bool ParseHex(const char16_t* p, size_t n, uint32_t* out) {
  // For example, "  0x1f" reads 31. More than eight digits wrap modulo 2^32, because `v` is a
  // `uint32_t`.
  size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\n' || p[i] == '\r')) ++i;
  if (i + 1 < n && p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X')) {
    // "0x" without digits after it still reads the 0.
    size_t j = i + 2;
    // A unit of 128 or above is passed as 0, which keeps the `isxdigit` argument in the range the
    // C library defines.
    if (j < n && std::isxdigit(int(p[j] < 128 ? p[j] : 0))) i = j;
  }
  uint32_t v = 0;
  size_t digits = 0;
  for (; i < n; ++i) {
    char16_t c = p[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + uint32_t(d);
    ++digits;
  }
  // With no digit, `*out` is left untouched.
  if (!digits) return false;
  *out = v;
  return true;
}

// Each UTF-16 unit is compared with the byte widened as unsigned, and the lengths must match
// exactly.
bool Equals(const char16_t* p, size_t n, const char* s) {
  size_t len = std::strlen(s);
  if (len != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (p[i] != char16_t((unsigned char)s[i])) return false;
  return true;
}

bool StartsWith(const char16_t* p, size_t n, const char* s) {
  size_t len = std::strlen(s);
  if (len > n) return false;
  for (size_t i = 0; i < len; ++i)
    if (p[i] != char16_t((unsigned char)s[i])) return false;
  return true;
}

}  // namespace

// ---- construction and loading ----------------------------------------------

luxFont::luxFont(const std::string& fileName, bool mipmap) : name(fileName) { Load(nullptr, nullptr, mipmap); }

// `Load` still tries to open a file by this name first. The built-in description is used only when
// that file is missing, is "[LUXFONT]" text or fails as XML.
luxFont::luxFont(luxTexture* texture) : name("SystemFont") { Load(SystemFontDescription().c_str(), texture, false); }

// Each non-null page texture is freed, including one handed to the constructor, since `SetTexture`
// stored it in `textures`.
luxFont::~luxFont() {
  for (luxTexture* t : textures)
    if (t) Backend().FreeTexture(t);
}

void luxFont::Load(const char* description, luxTexture* pageTexture, bool mipmap) {
  quad.blend = blend;
  const std::string onDisk = lux::os::ResolvePath(name);
  FILE* f = std::fopen(onDisk.c_str(), "rb");
  if (f) {
    // The file is this function's alone, and the loaders read it a character
    // at a time: without the stream's own locking (which the C library does on
    // every call once the process has a second thread).
    __fsetlocking(f, FSETLOCKING_BYCALLER);
    // A file shorter than three bytes leaves `got` below 3 and is handed to the text-format
    // loader.
    char head[3] = {0, 0, 0};
    size_t got = std::fread(head, 1, 3, f);
    // The loaders read from the start, so the three bytes read for the check are put back.
    std::rewind(f);
    // Glyphs are made from whatever the loader read; a damaged file gets a row.
    auto load = [&](acGraphics::CFontLoader&& loader, BitmapFontData& data) {
      // Failure is only logged: glyphs are still built from whatever was read before the damage.
      if (loader.Load() != 0) {
        const std::string& problem = loader.Problem();
        Backend().WriteLog("Font " + LogSafeText(name) + " is damaged or cut short" +
                           (problem.empty() ? std::string() : " (" + problem + ")") +
                           "; only the part before the damage is used.");
      }
      LoadBitmapData(data);
    };
    if (got == 3 && std::memcmp(head, "BMF", 3) == 0) {
      BitmapFontData data;
      // The loader takes over `f` and closes it, so there is no `fclose` on this path.
      load(acGraphics::CFontLoaderBinaryFormat(f, &data, name), data);
      return;
    }
    if (got == 3 && std::memcmp(head, "<?x", 3) == 0) {
      // The XML and "[LUXFONT]" readers open the file again by name, so the handle is closed. A
      // failed XML read falls through to `LoadLuxFont`.
      std::fclose(f);
      if (LoadXml()) return;
    } else if (got == 3 && std::memcmp(head, "[LU", 3) == 0) {
      std::fclose(f);
    } else {
      BitmapFontData data;
      load(acGraphics::CFontLoaderTextFormat(f, &data, name), data);
      return;
    }
  }
  // Reached when the file could not be opened, was "[LUXFONT]" text, or failed as XML.
  LoadLuxFont(description, pageTexture, mipmap);
}

std::shared_ptr<luxFont::GlyphSprite> luxFont::MakeSprite(luxTexture* texture, float x, float y, float w, float h) {
  // UV coordinates are the pixel rectangle divided by the texture size: x=32 and w=16 on a
  // 256-wide texture give u0=0.125 and u1=0.1875. Without a texture the divisors are 1, so UVs
  // equal pixels. The max(1, …) keeps a zero size from dividing by zero.
  auto s = std::make_shared<GlyphSprite>();
  s->texture = texture;
  s->x = x;
  s->y = y;
  s->width = w;
  s->height = h;
  float tw = 1.0f, th = 1.0f;
  if (texture) {
    tw = float(std::max(1, Backend().TextureWidth(texture)));
    th = float(std::max(1, Backend().TextureHeight(texture)));
  }
  s->u0 = x / tw;
  s->v0 = y / th;
  s->u1 = (x + w) / tw;
  s->v1 = (y + h) / th;
  return s;
}

void luxFont::LoadLuxFont(const char* description, luxTexture* pageTexture, bool mipmap) {
  // A caller-supplied texture becomes page 0, and "Bitmap" lines are then ignored.
  if (pageTexture) SetTexture(0, pageTexture);
  std::string text;
  if (description) {
    text = description;
  } else if (!Backend().ReadResource(name, text)) {
    return;
  }
  // The text ends at its first zero byte, as the format's reader always did.
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);

  size_t pos = 0;
  // `nextLine` skips runs of CR and LF, so blank lines never reach the parser. It returns false at
  // the end of the text.
  auto nextLine = [&](std::string& line) {
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    if (pos >= text.size()) return false;
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    line.assign(text, pos, end - pos);
    pos = end;
    return true;
  };

  std::string line;
  // The first non-blank line must be exactly "[LUXFONT]"; trailing blanks fail the check.
  if (!nextLine(line) || line != "[LUXFONT]") {
    Backend().WriteLog("Font " + LogSafeText(name) + " has incorrect format.");
    return;
  }
  luxTexture* sheet = pageTexture;
  while (nextLine(line)) {
    const char* s = line.c_str();
    const size_t n = line.size();
    if (n >= 6 && std::memcmp(s, "Bitmap", 6) == 0) {
      if (pageTexture) continue;
      // "Bitmap = name": blanks around '=' optional, the name is one word.
      size_t i = 6;
      while (i < n && std::isspace((unsigned char)s[i])) ++i;
      if (i >= n || s[i] != '=') continue;
      ++i;
      while (i < n && std::isspace((unsigned char)s[i])) ++i;
      size_t start = i;
      while (i < n && !std::isspace((unsigned char)s[i])) ++i;
      if (i == start) continue;
      std::string picture(s + start, i - start);
      // The picture is looked up in the font file's folder, with a backslash searched for before a
      // slash.
      size_t cut = name.rfind('\\');
      if (cut == std::string::npos) cut = name.rfind('/');
      std::string path = cut == std::string::npos ? picture : name.substr(0, cut + 1) + picture;
      luxTexture* t = Backend().LoadTexture(path.c_str(), 0, mipmap);
      // A picture that fails to load ends the read, and glyphs defined by earlier lines stay.
      if (!t) return;
      SetTexture(0, t);
      sheet = t;
    } else if (n >= 4 && std::memcmp(s, "Char", 4) == 0) {
      size_t i = line.find('=');
      if (i == std::string::npos) continue;
      ++i;
      while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
      uint32_t code = 0;
      if (i < n && s[i] == '"') {
        // The character between quotes; the closing quote is skipped
        // whatever it holds (so three quotes define the quote itself).
        if (i + 1 >= n) continue;
        // The quoted form takes one byte: for `Char = """,...` the code is 0x22, and `i` moves
        // past the third quote.
        code = (unsigned char)s[i + 1];
        i = std::min(n, i + 3);
      } else {
        bool tooBig = false;
        while (i < n && std::isxdigit((unsigned char)s[i])) {
          char c = s[i];
          int d = (c >= '0' && c <= '9') ? c - '0' : (c | 0x20) - 'a' + 10;
          code = code * 16 + uint32_t(d);
          // Codes above 255 drop the line: "1FF" reaches 31 after "1F", then 511 on the next
          // digit, and is skipped.
          if (code > 255) {
            tooBig = true;
            break;
          }
          ++i;
        }
        if (tooBig) continue;
      }
      // " , %d , %d , %d , %d , %d , %d"; numbers missing from a short line are 0.
      int v[6] = {0, 0, 0, 0, 0, 0};
      // The six values are x, y, width and height on the sheet, then the spacing before and after
      // the glyph; each is clamped to ±1000000.
      for (int k = 0; k < 6; ++k) {
        while (i < n && std::isspace((unsigned char)s[i])) ++i;
        if (i >= n || s[i] != ',') break;
        ++i;
        char* end = nullptr;
        long value = std::strtol(s + i, &end, 10);
        if (end == s + i) break;
        v[k] = int(std::max(-1000000L, std::min(1000000L, value)));
        i = size_t(end - s);
      }
      // A "Char" line before any "Bitmap" line has no sheet yet and is skipped, so the order of
      // lines matters.
      if (!sheet) continue;
      if (FindGlyph(code)) continue;  // the first definition of a code wins
      auto g = std::make_shared<CharData>();
      g->sprite = MakeSprite(sheet, float(v[0]), float(v[1]), float(v[2]), float(v[3]));
      g->pre = float(v[4]);
      g->post = float(v[5]);
      AddGlyph(code, g);
      // The font height becomes the tallest glyph's height.
      height = std::max(height, float(v[3]));
    }
  }
}

bool luxFont::LoadXml() {
  Orrery::XMLDocument doc("");
  if (!doc.Load(name)) return false;
  std::string folder = lux::os::ToForwardSlashes(name);
  size_t cut = folder.rfind('/');
  // Page files are looked up relative to the XML file's folder, with separators turned into
  // forward slashes.
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);

  auto root = doc.GetRootPtr();
  for (const auto& el : root->children) {
    if (el->name == "info") {
      // "2,3" sets the x spacing to 2 and the y spacing to 3. Without a comma both values are
      // parsed from the whole string, so "4" gives 4 and 4.
      const std::string spacing = el->GetAttributeString("spacing");
      size_t comma = spacing.find(',');
      spacingX = float(std::atof(spacing.substr(0, comma).c_str()));
      spacingY = float(std::atof(comma == std::string::npos ? spacing.c_str() : spacing.c_str() + comma + 1));
    } else if (el->name == "pages") {
      for (const auto& page : el->children) {
        if (page->name != "page") continue;
        int id = page->GetAttributeInt("id");
        std::string file = page->GetAttributeString("file");
        std::string path = folder.empty() ? file : folder + "/" + file;
        luxTexture* t = Backend().LoadTexture(path.c_str(), 0, false);
        // One page that fails to load makes the whole XML read fail, and `Load` then falls back to
        // `LoadLuxFont`.
        if (!t) return false;
        // The texture loaded for an out-of-range page id is freed again.
        if (id < 0 || id > 255) {  // not a page number a font can have
          Backend().FreeTexture(t);
          continue;
        }
        SetTexture(unsigned(id), t);
      }
    } else if (el->name == "chars") {
      for (const auto& c : el->children) {
        if (c->name != "char") continue;
        int page = c->GetAttributeInt("page");
        // A glyph is kept only if its page texture was already set, so "chars" must come after
        // "pages" in the document. Negative ids are dropped.
        luxTexture* t = page < 0 ? nullptr : GetTexture(unsigned(page));
        if (!t) continue;
        int id = c->GetAttributeInt("id");
        if (id < 0) continue;
        auto g = std::make_shared<CharData>();
        float w = float(c->GetAttributeInt("width")), h = float(c->GetAttributeInt("height"));
        g->sprite = MakeSprite(t, float(c->GetAttributeInt("x")), float(c->GetAttributeInt("y")), w, h);
        g->width = w;
        g->height = h;
        g->xOffset = float(c->GetAttributeInt("xoffset"));
        g->yOffset = float(c->GetAttributeInt("yoffset"));
        g->xAdvance = float(c->GetAttributeInt("xadvance"));
        AddGlyph(uint32_t(id), g);
        height = std::max(height, h);
      }
    }
  }
  // This switches `Advance` and `RenderWide` to the offset and `xAdvance` metrics.
  bitmapMetrics = true;
  return true;
}

void luxFont::LoadBitmapData(const BitmapFontData& data) {
  textures.assign(data.pages.size(), nullptr);
  for (size_t i = 0; i < data.pages.size(); ++i) {
    if (data.pages[i].empty()) {
      // More pages declared than named: nothing to load for this one.
      Backend().WriteLog("Font " + LogSafeText(name) + " declares " + std::to_string(data.pages.size()) +
                         " pages but names no picture for page " + std::to_string(i) + ".");
      // An unnamed page or a failed texture ends the load before any glyph is made, and
      // `bitmapMetrics` then stays unset.
      return;
    }
    luxTexture* t = Backend().LoadTexture(data.pages[i].c_str(), 0, false);
    if (!t) return;
    textures[i] = t;
  }
  height = float(data.lineHeight) * data.scale;
  for (const auto& entry : data.chars) {
    const BitmapCharRecord& r = *entry.second;
    // A page outside the loaded range gives a null texture, so that glyph's UVs stay in pixels.
    luxTexture* t = (r.page >= 0 && size_t(r.page) < textures.size()) ? textures[size_t(r.page)] : nullptr;
    auto g = std::make_shared<CharData>();
    g->sprite = MakeSprite(t, r.x, r.y, r.width, r.height);
    g->xOffset = r.xOffset;
    g->yOffset = r.yOffset;
    g->xAdvance = r.xAdvance;
    AddGlyph(uint32_t(entry.first), g);
  }
  bitmapMetrics = true;
}

// ---- glyph store -------------------------------------------------------------

std::shared_ptr<luxFont::CharData> luxFont::FindGlyph(uint32_t code) const {
  // Codes below the vector's size are looked up in the vector and all others in the map, matching
  // where `AddGlyph` stores them.
  if (code < glyphTable.size()) return glyphTable[code];
  auto it = highGlyphs.find(code);
  return it == highGlyphs.end() ? nullptr : it->second;
}

void luxFont::AddGlyph(uint32_t code, std::shared_ptr<CharData> glyph) {
  // Codes above 0xFFFE go to the map, which keeps the vector at most 65535 slots long; 0x1F600,
  // for example, lands in the map.
  if (code > 0xFFFE) {
    highGlyphs[code] = std::move(glyph);
    return;
  }
  if (glyphTable.size() <= code) glyphTable.resize(size_t(code) + 1);
  glyphTable[code] = std::move(glyph);
}

size_t luxFont::GlyphCount() const {
  size_t n = highGlyphs.size();
  for (const auto& g : glyphTable)
    if (g) ++n;
  return n;
}

void luxFont::SetTexture(unsigned index, luxTexture* texture) {
  // A null texture is ignored, so a failed load never empties a slot.
  if (!texture) return;
  if (textures.size() <= index) textures.resize(size_t(index) + 1, nullptr);
  textures[index] = texture;
}

luxTexture* luxFont::GetTexture(unsigned index) const { return index < textures.size() ? textures[index] : nullptr; }

// ---- text conversion ---------------------------------------------------------

const std::u16string& luxFont::ToWide(const std::string& text) {
  // The returned reference stays valid until a later `ToWide` call clears the full cache.
  auto it = wideCache.find(text);
  if (it != wideCache.end()) return it->second;
  // Texts that change every frame (timers, scores) would grow the cache
  // without end: start afresh when it is full.
  if (wideCache.size() >= kWideCacheLimit) wideCache.clear();
  std::u16string wide;
  wide.reserve(text.size());
  if (utf8::is_valid(text.begin(), text.end())) {
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(wide));
  } else {
    std::string fixed;
    // Invalid UTF-8 sequences become U+FFFD before conversion, so the UTF-16 text stays well
    // formed.
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(fixed), 0xFFFD);
    utf8::utf8to16(fixed.begin(), fixed.end(), std::back_inserter(wide));
  }
  return wideCache.emplace(text, std::move(wide)).first->second;
}

// ---- measuring ---------------------------------------------------------------

const luxFont::CharData* luxFont::Resolve(char16_t c) const {
  // A unit with no glyph falls back to the '?' glyph, and the result is null when neither exists.
  // Only the vector is searched here.
  const CharData* g = c < glyphTable.size() ? glyphTable[c].get() : nullptr;
  if (g) return g;
  return '?' < glyphTable.size() ? glyphTable['?'].get() : nullptr;
}

float luxFont::Advance(const CharData& g) const {
  // With bitmap metrics the advance is the font's x spacing plus the glyph's `xAdvance`; otherwise
  // it is the sprite width plus the spacing before and after.
  if (bitmapMetrics) return spacingX + g.xAdvance;
  return (g.sprite ? g.sprite->width : 0.0f) + g.pre + g.post;
}

float luxFont::MeasureRange(const char16_t* p, size_t n, bool multiline) const {
  // Text between '<' and '>' is not measured unless `literal` is set. The widest line wins:
  // "ab\ncde" measured as multiline gives the width of "cde". Without `multiline`, measuring stops
  // at the first line feed.
  bool inTag = false;
  float width = 0.0f, widest = 0.0f;
  size_t i = 0;
  while (i < n) {
    char16_t c = p[i];
    if (c == '\n') {
      widest = std::max(widest, width);
      if (!multiline) return widest * scale * proportion;
      width = 0.0f;
      while (i < n && (p[i] == '\n' || p[i] == '\r')) ++i;
      continue;
    }
    if (c == '<' && !literal)
      inTag = true;
    else if (c == '>' && !literal)
      inTag = false;
    else if (!inTag) {
      if (const CharData* g = Resolve(c)) width += Advance(*g) + tracking;
    }
    ++i;
  }
  widest = std::max(widest, width);
  return widest * scale * proportion;
}

float luxFont::MeasureText(const std::u16string& text, bool multiline) {
  return MeasureRange(text.data(), text.size(), multiline);
}

float luxFont::TextWidthRange(const char16_t* p, size_t n, bool multiline) const {
  float w = MeasureRange(p, n, multiline);
  // The justified width is reported only for text with more than one line: with `justifyWidth`
  // 300, a measured 200 and a line feed in the text, the result is 300.
  if (justifyWidth > w && (multiline || std::char_traits<char16_t>::find(p, n, u'\n'))) return justifyWidth;
  return w;
}

float luxFont::GetTextWidth(const std::u16string& text, bool multiline) {
  return TextWidthRange(text.data(), text.size(), multiline);
}

float luxFont::MeasureTextUtf8(const std::string& text) {
  const std::u16string& w = ToWide(text);
  return MeasureRange(w.data(), w.size(), true);
}

// ---- drawing -----------------------------------------------------------------

void luxFont::Render(float x, float y, int align, const std::string& text) {
  const std::u16string& w = ToWide(text);
  RenderWide(x, y, align, w);
}

void luxFont::RenderLiteral(float x, float y, int align, const std::string& text) {
  // While `literal` is set, '<' and '>' are drawn as glyphs instead of starting and ending tags.
  literal = true;
  Render(x, y, align, text);
  literal = false;
}

void luxFont::RenderFormatted(float x, float y, int align, const char* format, ...) {
  if (!format) return;
  char buffer[2048];
  va_list args;
  va_start(args, format);
  // `vsnprintf` cuts longer output to 2047 bytes.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Render(x, y, align, std::string(buffer));
}

void luxFont::DrawGlyph(const CharData& g, float x, float y, float hscale, float vscale) {
  const GlyphSprite* s = g.sprite.get();
  if (!s) return;
  // Corners go top-left, top-right, bottom-right, bottom-left, and are rotated about the glyph's
  // top-left by `rotation` in radians.
  const float left = 0.0f, top = 0.0f, right = s->width * hscale, bottom = s->height * vscale;
  float px[4] = {left, right, right, left};
  float py[4] = {top, top, bottom, bottom};
  if (rotation != 0.0f) {
    const float c = std::cos(rotation), sn = std::sin(rotation);
    for (int k = 0; k < 4; ++k) {
      float a = px[k], b = py[k];
      px[k] = a * c - b * sn;
      py[k] = a * sn + b * c;
    }
  }
  const float us[4] = {s->u0, s->u1, s->u1, s->u0};
  const float vs[4] = {s->v0, s->v0, s->v1, s->v1};
  for (int k = 0; k < 4; ++k) {
    luxQuadVertex& v = quad.v[k];
    v.x = px[k] + x;
    v.y = py[k] + y;
    v.z = z;
    v.col = color;
    v.tx = us[k];
    v.ty = vs[k];
  }
  quad.tex = s->texture;
  quad.blend = blend;
  Backend().DrawQuad(quad);
}

// Reads the tag that starts at p[i] ('<'), applies a colour tag and returns the
// index after its '>' (the end of the text when it is not closed).
size_t luxFont::ApplyTag(const char16_t* p, size_t i, size_t n) {
  // "<color:FF0000>" sets the RGB and keeps the base colour's alpha, while "</color>" restores the
  // base colour. Other tags are skipped without effect.
  size_t close = i + 1;
  while (close < n && p[close] != '>') ++close;
  const char16_t* body = p + i + 1;
  const size_t len = close - (i + 1);
  uint32_t value = 0;
  if (Equals(body, len, "/color")) {
    color = baseColor;
  } else if (StartsWith(body, len, "color:") && ParseHex(body + 6, len - 6, &value)) {
    color = (baseColor & 0xFF000000u) | (value & 0x00FFFFFFu);
  }
  return close < n ? close + 1 : n;
}

void luxFont::RenderWide(float x, float y, int align, const std::u16string& text) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  float penY = y;
  size_t i = 0;
  const float lineAdvance = (spacingY + height) * lineSpacing * scale;
  // Every text starts in the font's colour; a tag's colour lasts to its end.
  color = baseColor;
  while (true) {
    // Start of a line: alignment and justification of the rest's first line.
    const size_t rest = n - i;
    float penX = x;
    // The low two bits hold the horizontal alignment, and the width used is that of the current
    // line only.
    const int h = align & 3;
    if (h == AlignRight)
      penX = x - TextWidthRange(p + i, rest, false);
    else if (h == AlignCenter)
      penX = x - std::trunc(TextWidthRange(p + i, rest, false) * 0.5f);
    float extra = 0.0f;
    const char16_t* lf = std::char_traits<char16_t>::find(p + i, rest, u'\n');
    // Only lines followed by a line feed are stretched, so the last line stays ragged. The extra
    // space is split half before and half after each blank: a 260-wide line with 4 blanks and
    // `justifyWidth` 300 gets 5 on each side.
    if (justifyWidth > 0.0f && lf) {
      size_t blanks = size_t(std::count(p + i, lf, u' '));
      if (blanks) extra = (justifyWidth - MeasureRange(p + i, rest, false)) / float(blanks) * 0.5f;
    }

    for (; i < n; ++i) {
      char16_t c = p[i];
      if (c == '\n') break;
      const CharData* g = Resolve(c);
      // A '<' with no glyph of its own and no '?' glyph is skipped here, before it can start a
      // tag.
      if (!g) continue;
      if (c == '<' && !literal) {
        // The minus one is because the loop's `++i` then lands just after the '>'.
        i = ApplyTag(p, i, n) - 1;
        continue;
      }
      if (extra > 0.0f && c == ' ') penX += extra;
      if (bitmapMetrics) {
        DrawGlyph(*g, penX + g->xOffset * scale, penY + g->yOffset * scale, scale * proportion, scale);
        penX += (spacingX + g->xAdvance + tracking) * scale;
      } else {
        penX += g->pre * scale * proportion;
        DrawGlyph(*g, penX, penY, scale * proportion, scale);
        penX += ((g->sprite ? g->sprite->width : 0.0f) + g->post + tracking) * scale * proportion;
      }
      if (extra > 0.0f && c == ' ') penX += extra;
    }
    // The text ended without a final line feed.
    if (i >= n) break;
    ++i;  // the line feed
    penY += lineAdvance;
  }
}

// ---- box layout ----------------------------------------------------------------

std::u16string luxFont::LayoutInBox(float x, float y, float width, float boxHeight, int align,
                                    const std::u16string& input, float* outX, float* outY, int* outBreaks) {
  // Input beyond `kMaxBoxText` units is ignored.
  const size_t n = std::min(input.size(), kMaxBoxText);
  const char16_t* t = input.data();

  // May a line break after unit k?
  auto breakAfter = [&](size_t k) -> bool {
    char16_t c = t[k];
    if (c == '\n') return false;
    if (!IsIdeographic(c)) return c == ' ';
    if (InList(kNoBreakAfter, c)) return false;
    if (k + 1 >= n) return false;
    if (InList(kNoBreakBefore, t[k + 1])) return false;
    return true;
  };
  auto segmentEnd = [&](size_t start) -> size_t {  // one past the segment's last unit
    size_t k = start;
    while (k < n) {
      if (t[k] == '\n' || breakAfter(k)) return k + 1;
      ++k;
    }
    return n;
  };

  std::u16string out;
  out.reserve(n + 16);
  int lines = 0;
  size_t lineStart = 0;
  size_t seg = 0;
  while (seg < n) {
    const size_t end = segmentEnd(seg);
    out.append(t + seg, end - seg);
    if (end < n) {
      const size_t nextEnd = segmentEnd(end);
      // The check asks whether the line still fits with the next segment added. With "aaa bbb",
      // where "aaa bbb" is too wide, the space after "aaa" becomes '\n'. A segment ending in
      // ideographic text gets '\n' inserted instead, because there is no blank to replace.
      if (TextWidthRange(t + lineStart, nextEnd - lineStart, true) > width) {
        char16_t last = t[end - 1];
        if (last == ' ' || last == '\n')
          out.back() = u'\n';
        else
          out.push_back(u'\n');
        lineStart = end;
        ++lines;
      } else if (t[end - 1] == '\n') {
        lineStart = end;
        ++lines;
      }
    }
    seg = end;
  }

  // The height covers `lines`+1 lines. For right and centre alignment the anchor is the box's
  // right edge or middle, because `RenderWide` subtracts each line's width from it.
  const float textHeight = (spacingY + height) * lineSpacing * scale * float(lines + 1);
  float px = x, py = y;
  switch (align & 3) {
    case AlignRight: px = x + width; break;
    case AlignCenter: px = x + width * 0.5f; break;
    default: break;
  }
  // Bits 2 and 3 hold the vertical alignment.
  switch (align & 12) {
    case AlignBottom: py = y + (boxHeight - textHeight); break;
    case AlignMiddle: py = y + (boxHeight - textHeight) * 0.5f; break;
    default: break;
  }
  if (outX) *outX = px;
  if (outY) *outY = py;
  if (outBreaks) *outBreaks = lines;
  return out;
}

void luxFont::RenderFormattedInBox(float x, float y, float width, float boxHeight, int align, const std::string& text) {
  float px = 0, py = 0;
  // The same `align` is passed on, so `RenderWide` aligns each line around the anchor that
  // `LayoutInBox` chose.
  std::u16string laid = LayoutInBox(x, y, width, boxHeight, align, ToWide(text), &px, &py, nullptr);
  RenderWide(px, py, align, laid);
}

// Counts lines on a copy of the text, breaking only at spaces, with no ideographic rules. Empty
// text gives 1.
int luxFont::CountWrappedLines(float width, const std::string& text) {
  const std::u16string& wide = ToWide(text);
  std::u16string t(wide, 0, std::min(wide.size(), kMaxBoxText));
  const size_t n = t.size();
  int lines = 0;
  size_t lineStart = 0;
  size_t wordStart = 0;
  // The `<=` lets a trailing space produce a final empty word.
  while (wordStart <= n) {
    size_t wordEnd = wordStart;
    while (wordEnd < n && t[wordEnd] != ' ' && t[wordEnd] != '\n') ++wordEnd;
    bool brokeHere = false;
    // The check measures the line up to the end of this word. If it is too wide, the space before
    // the word becomes '\n'; a word that alone exceeds `width` is broken after itself instead.
    if (TextWidthRange(t.data() + lineStart, wordEnd - lineStart, true) > width) {
      if (wordStart > lineStart) {
        t[wordStart - 1] = u'\n';
        lineStart = wordStart;
        ++lines;
      } else if (wordEnd < n && t[wordEnd] == ' ') {
        t[wordEnd] = u'\n';
        lineStart = wordEnd + 1;
        ++lines;
        brokeHere = true;
      }
    }
    // `brokeHere` keeps the space just turned into '\n' from being counted a second time.
    if (!brokeHere && wordEnd < n && t[wordEnd] == '\n') {
      ++lines;
      lineStart = wordEnd + 1;
    }
    if (wordEnd >= n) break;
    wordStart = wordEnd + 1;
  }
  return lines + 1;
}
