/*
 * Reads a bitmap-font description into the loader's font object. The source is either a text file
 * of "key name=value" lines or a binary file of typed blocks after a "BMF" header of version 3.
 * Both formats feed the same CFontLoader setters: SetCommon sets metrics and sizes the page list
 * that SetPageFile fills, AddCharRecord adds characters, and AddKerning attaches pairs to
 * characters already added. Order therefore matters: pages given before the common data, and
 * kerning pairs given before their first character, are dropped. Each Load closes the file when it
 * ends; the text loader records a problem and returns -1, and the binary loader returns -1 on a
 * malformed block.
 */
#include "platform/text/BitmapFont.h"

#include <cstring>

namespace acGraphics {

namespace {

// Maps a channel value of 1, 2, 4 or 8 to a mask; any other value, including 0, gives 0.
uint32_t ChannelMask(int value) {
  switch (value) {
    case 1: return 0x00010000u;
    case 2: return 0x00000100u;
    case 4: return 0x00000001u;
    case 8: return 0x01000000u;
    default: return 0;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a decimal integer the way atoi does (blanks, sign, digits), without
// overflowing: the value saturates.
long ReadInt(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (IsBlank(s[i]) || s[i] == '\v' || s[i] == '\f')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Digits stop adding once v reaches 100000000000, well past the int range, so a long run of
    // digits cannot overflow. ToInt then clamps: "3000000000" gives 2147483647 and "-3000000000"
    // gives -2147483648.
    if (v < 100000000000L) v = v * 10 + (s[i] - '0');
    ++i;
  }
  return neg ? -v : v;
}

int ToInt(const std::string& s) {
  long v = ReadInt(s);
  if (v > 2147483647L) return 2147483647;
  if (v < -2147483647L - 1) return -2147483647 - 1;
  return int(v);
}

// A token at pos: a quoted run (quotes kept) or a run up to a blank or '='.
size_t TokenEnd(const std::string& line, size_t pos) {
  if (pos >= line.size()) return pos;
  if (line[pos] == '"') {
    size_t close = line.find('"', pos + 1);
    // An unclosed quote runs to the end of the line.
    return close == std::string::npos ? line.size() : close + 1;
  }
  size_t e = pos;
  while (e < line.size() && !IsBlank(line[e]) && line[e] != '=') ++e;
  return e;
}

size_t SkipBlanks(const std::string& line, size_t pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return pos;
}

// Little-endian reads for the binary format. S16 reads the same two bytes as signed, so FF FF
// gives -1.
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
int16_t S16(const unsigned char* p) { return int16_t(U16(p)); }
uint32_t U32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

CFontLoader::~CFontLoader() { CloseFile(); }

void CFontLoader::CloseFile() {
  if (file) std::fclose(file);
  file = nullptr;
}

void CFontLoader::SetPageFile(int id, const std::string& pageFile) {
  // Ids outside the page list are ignored, so a page given before SetCommon sized the list is
  // dropped.
  if (id < 0 || size_t(id) >= font->pages.size()) return;
  std::string folder = fontFile;
  // The page file is placed in the font file's folder, with every '/' turned into '\'. Font file
  // fonts/big.fnt and page big_0.png give fonts\big_0.png; a font file with no folder gives the
  // page name alone.
  for (char& c : folder)
    if (c == '/') c = '\\';
  size_t cut = folder.rfind('\\');
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
  font->pages[size_t(id)] = folder + pageFile;
}

void CFontLoader::SetCommon(int lineHeight, int base, int scaleW, int scaleH, int pageCount, bool packed) {
  // Each metric is cut to 16 bits, so 70000 is stored as 4464.
  font->lineHeight = int16_t(lineHeight);
  font->base = int16_t(base);
  font->scaleW = int16_t(scaleW);
  font->scaleH = int16_t(scaleH);
  // A font has at most a few pages; a count outside 0..65535 is not a count.
  if (pageCount < 0) pageCount = 0;
  if (pageCount > 65535) pageCount = 65535;
  // Assigning the list clears any page names set before, so a second common line empties it.
  font->pages.assign(size_t(pageCount), std::string());
  // The outline flag depends on an outline thickness already set, from an info line or block read
  // before this one.
  if (packed && outlineThickness != 0) font->hasOutline = true;
}

void CFontLoader::AddCharRecord(int id, int x, int y, int width, int height, int xOffset, int yOffset, int xAdvance,
                                int page, int channelValue) {
  BitmapCharRecord* rec = nullptr;
  std::unique_ptr<BitmapCharRecord> fresh;
  // Non-negative ids make new records. Id -1 overwrites the default character every time, and any
  // other negative id is ignored.
  if (id >= 0) {
    if (font->chars.count(id)) return;  // the first record of an id wins
    fresh = std::make_unique<BitmapCharRecord>();
    rec = fresh.get();
  } else if (id == -1) {
    rec = &font->defaultChar;
  } else {
    return;
  }
  rec->x = int16_t(x);
  rec->y = int16_t(y);
  rec->width = int16_t(width);
  rec->height = int16_t(height);
  rec->xOffset = int16_t(xOffset);
  rec->yOffset = int16_t(yOffset);
  rec->xAdvance = int16_t(xAdvance);
  rec->page = int16_t(page);
  rec->channel = ChannelMask(channelValue);
  // Only a fresh record is inserted; the default character lives in the font itself.
  if (fresh) font->chars.emplace(id, std::move(fresh));
}

void CFontLoader::AddKerning(int first, int second, int amount) {
  // Only first ids 0 to 255 take kerning, and only when that character was already added. Each
  // pair is stored flat, as second and then amount.
  if (first < 0 || first > 255) return;
  auto it = font->chars.find(first);
  if (it == font->chars.end()) return;
  it->second->kerning.push_back(second);
  it->second->kerning.push_back(amount);
}

int CFontLoaderTextFormat::Load() {
  if (!file) return 0;
  std::string line;
  bool atEnd = false;
  // What the file says it holds against what it holds: a file cut short
  // still reads line by line, so only these tell that something is missing.
  bool hasCommon = false;
  // The declared counts stay -1 when no count line appears, so the checks at the end never find
  // too few.
  long charLines = 0, kerningLines = 0, declaredChars = -1, declaredKernings = -1;
  while (!atEnd) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') line += char(c);
    if (c == EOF) {
      atEnd = true;
      // A last line without a line break is still read; only an empty tail ends the loop.
      if (line.empty()) break;
    }

    size_t pos = SkipBlanks(line, 0);
    size_t end = TokenEnd(line, pos);
    const std::string key = line.substr(pos, end - pos);
    enum { kNone, kInfo, kCommon, kChar, kKerning, kPage, kCount } kind = kNone;
    if (key == "info")
      kind = kInfo;
    else if (key == "common")
      kind = kCommon;
    else if (key == "char")
      kind = kChar;
    else if (key == "kerning")
      kind = kKerning;
    else if (key == "page")
      kind = kPage;
    else if (key == "chars" || key == "kernings")
      kind = kCount;
    // Lines with any other key are skipped whole.
    if (kind == kNone) continue;

    int outline = 0, lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, pages = 0, packed = 0;
    int id = 0, x = 0, y = 0, w = 0, h = 0, xo = 0, yo = 0, xa = 0, page = 0, chnl = 0;
    int first = 0, second = 0, amount = 0;
    std::string fileName;

    pos = end;
    for (;;) {
      pos = SkipBlanks(line, pos);
      end = TokenEnd(line, pos);
      const std::string name = line.substr(pos, end - pos);
      pos = SkipBlanks(line, end);
      // A name that is not followed by '=' ends the pairs of the line.
      if (pos >= line.size() || line[pos] != '=') break;
      pos = SkipBlanks(line, pos + 1);
      const size_t valueStart = pos;
      end = TokenEnd(line, pos);
      const std::string value = line.substr(pos, end - pos);
      pos = end;
      // Every value is also read as a number, quoted file names included; each key keeps only the
      // pairs it knows.
      const int n = ToInt(value);
      switch (kind) {
        case kInfo:
          if (name == "outline") outline = int16_t(n);
          break;
        case kCommon:
          if (name == "lineHeight")
            lineHeight = int16_t(n);
          else if (name == "base")
            base = int16_t(n);
          else if (name == "scaleW")
            scaleW = int16_t(n);
          else if (name == "scaleH")
            scaleH = int16_t(n);
          else if (name == "pages")
            pages = n;
          else if (name == "packed")
            packed = n;
          break;
        case kPage:
          if (name == "id")
            id = n;
          else if (name == "file")
            fileName = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
          break;
        case kChar:
          if (name == "id")
            id = n;
          else if (name == "x")
            x = n;
          else if (name == "y")
            y = n;
          else if (name == "width")
            w = n;
          else if (name == "height")
            h = n;
          else if (name == "xoffset")
            xo = n;
          else if (name == "yoffset")
            yo = n;
          else if (name == "xadvance")
            xa = n;
          else if (name == "page")
            page = n;
          else if (name == "chnl")
            chnl = n;
          break;
        case kKerning:
          if (name == "first")
            first = n;
          else if (name == "second")
            second = n;
          else if (name == "amount")
            amount = n;
          break;
        case kCount:
          // "chars count=95" sets the declared character count, and a kernings line sets the
          // declared pair count the same way.
          if (name == "count") (key == "chars" ? declaredChars : declaredKernings) = n;
          break;
        default: break;
      }
      // A '=' with nothing after it ends the line.
      if (valueStart >= line.size()) break;
    }

    // Each line is applied once all its pairs are read; a pair the line leaves out keeps the value
    // 0.
    switch (kind) {
      case kInfo: SetOutline(outline); break;
      case kCommon:
        SetCommon(lineHeight, base, scaleW, scaleH, pages, packed != 0);
        hasCommon = true;
        break;
      case kPage: SetPageFile(id, fileName); break;
      case kChar:
        AddCharRecord(id, x, y, w, h, xo, yo, xa, page, chnl);
        ++charLines;
        break;
      case kKerning:
        AddKerning(first, second, amount);
        ++kerningLines;
        break;
      default: break;
    }
  }
  CloseFile();
  // Only the first problem found, in this order, is kept. A file that holds more lines than it
  // declares passes.
  if (!hasCommon)
    problem = "it has no common line";
  else if (charLines == 0)
    problem = "it holds no characters";
  else if (declaredChars > charLines)
    problem = "it declares " + std::to_string(declaredChars) + " characters and holds " + std::to_string(charLines);
  else if (declaredKernings > kerningLines)
    problem =
        "it declares " + std::to_string(declaredKernings) + " kerning pairs and holds " + std::to_string(kerningLines);
  return problem.empty() ? 0 : -1;
}

int CFontLoaderBinaryFormat::Load() {
  if (!file) return -1;
  unsigned char header[4];
  // Four header bytes: the letters BMF and version byte 3. Anything else is refused.
  if (std::fread(header, 1, 4, file) != 4 || std::memcmp(header, "BMF", 3) != 0 || header[3] != 3) {
    CloseFile();
    return -1;
  }
  // Blocks may not claim more than the rest of the file.
  long here = std::ftell(file);
  long total = -1;
  if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    total = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
  }

  std::vector<unsigned char> block;
  int result = 0;
  for (;;) {
    int type = std::fgetc(file);
    if (type == EOF) break;
    unsigned char sizeBytes[4];
    if (std::fread(sizeBytes, 1, 4, file) != 4) {
      result = -1;
      break;
    }
    // Sizes are read as signed 32-bit values, so a size with the top bit set is negative and
    // refused.
    const int32_t size = int32_t(U32(sizeBytes));
    const long at = std::ftell(file);
    if (size < 0 || (total >= 0 && at >= 0 && long(size) > total - at)) {
      result = -1;
      break;
    }
    // Only block types 1 to 5 are accepted; any other type ends the load with -1 instead of being
    // skipped.
    if (type < 1 || type > 5) {
      result = -1;
      break;
    }
    block.resize(size_t(size));
    if (size > 0 && std::fread(block.data(), 1, size_t(size), file) != size_t(size)) {
      result = -1;
      break;
    }
    const unsigned char* b = block.data();
    switch (type) {
      case 1:  // info: byte 13 is the outline thickness
        // An info block shorter than 14 bytes leaves the outline unset.
        if (size >= 14) SetOutline(b[13]);
        break;
      case 2:  // common
        // This break leaves only the switch; the result check after it ends the loop.
        if (size < 11) {
          result = -1;
          break;
        }
        SetCommon(U16(b), U16(b + 2), U16(b + 4), U16(b + 6), U16(b + 8), (b[10] & 1) != 0);
        break;
      // A trailing name without a zero byte is not passed on. Page ids count from 0 in block
      // order.
      case 3: {  // pages: zero-terminated names back to back
        int n = 0;
        size_t start = 0;
        for (size_t i = 0; i < size_t(size); ++i) {
          if (b[i] == 0) {
            SetPageFile(n++, std::string(reinterpret_cast<const char*>(b) + start, i - start));
            start = i + 1;
          }
        }
        break;
      }
      case 4:  // chars: 20-byte records
        // Bytes after the last whole record are ignored.
        for (size_t i = 0; i + 20 <= size_t(size); i += 20) {
          const unsigned char* r = b + i;
          AddCharRecord(int32_t(U32(r)), U16(r + 4), U16(r + 6), U16(r + 8), U16(r + 10), S16(r + 12), S16(r + 14),
                        S16(r + 16), r[18], r[19]);
        }
        break;
      case 5:  // kerning pairs: 10-byte records
        // Ten-byte records: first and second ids as 32-bit values and the amount as a signed
        // 16-bit value. A partial record at the end is ignored.
        for (size_t i = 0; i + 10 <= size_t(size); i += 10) {
          const unsigned char* r = b + i;
          AddKerning(int32_t(U32(r)), int32_t(U32(r + 4)), S16(r + 8));
        }
        break;
    }
    if (result != 0) break;
  }
  CloseFile();
  return result;
}

}  // namespace acGraphics
