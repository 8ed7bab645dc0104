#include "platform/resources/StartupPictures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/files/FilePath.h"
#include "platform/os/PathResolver.h"
#include "platform/pictures/PicturePrefetch.h"
#include "platform/resources/luxScriptTokenizer.h"
#include "platform/text/BitmapFont.h"
#include "platform/text/luxFont.h"

namespace lux::res {

namespace {

constexpr int kMaxIncludeDepth = 64;  // as the resource parser allows

bool ReadText(const std::string& name, std::string& out) {
  std::ifstream in(lux::os::ResolvePath(name), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

class Collector {
 public:
  std::vector<std::string> files;

  void Add(const std::string& file) {
    if (!file.empty() && seen.insert(NormalizeFilePath(file)).second) files.push_back(file);
  }

  // The group-1 textures of a script: "Texture name [: base] { filename = ... resgroup = 1 }".
  void Script(const std::string& name, int depth) {
    std::string text;
    if (depth > kMaxIncludeDepth || !scripts.insert(NormalizeFilePath(name)).second || !ReadText(name, text)) return;
    luxScriptTokenizer tok(name, text);
    for (int t = tok.NextToken(); t != TTEND; t = tok.NextToken()) {
      if (t == TTINCLUDE) {
        if (tok.NextToken() == TTEND) return;
        Script(tok.TokenText(), depth + 1);
      } else if (t == TTRES_TEXTURE) {
        Texture(tok);
      }
    }
  }

 private:
  void Texture(luxScriptTokenizer& tok) {
    // Up to the block; a declaration without one is skipped like the parser does.
    int t = tok.NextToken();
    while (t != TTOPENBLOCK && t != TTEND && t != TTCLOSEBLOCK) t = tok.NextToken();
    if (t != TTOPENBLOCK) return;
    std::string filename;
    int group = 0;
    for (t = tok.NextToken(); t != TTCLOSEBLOCK && t != TTEND; t = tok.NextToken()) {
      if (t != TTPAR_FILENAME && t != TTPAR_RESGROUP) continue;
      const int param = t;
      if (tok.NextToken() != TTEQUALS) continue;
      const int value = tok.NextToken();
      if (param == TTPAR_FILENAME && (value == TTSTRING || value == TTNUMBER)) filename = tok.TokenText();
      if (param == TTPAR_RESGROUP && value == TTNUMBER) group = tok.TokenInt();
    }
    if (group == 1) Add(filename);
  }

  std::set<std::string> seen, scripts;
};

// The page pictures of a font in the binary or text bitmap-font form.
void FontPages(const std::string& font, Collector& out) {
  FILE* f = std::fopen(lux::os::ResolvePath(font).c_str(), "rb");
  if (!f) return;
  char head[3] = {0, 0, 0};
  const size_t got = std::fread(head, 1, 3, f);
  std::rewind(f);
  if (got != 3 || std::memcmp(head, "<?x", 3) == 0 || std::memcmp(head, "[LU", 3) == 0) {
    std::fclose(f);
    return;
  }
  BitmapFontData data;
  if (std::memcmp(head, "BMF", 3) == 0) {
    acGraphics::CFontLoaderBinaryFormat loader(f, &data, font);  // closes the file
    loader.Load();
  } else {
    acGraphics::CFontLoaderTextFormat loader(f, &data, font);
    loader.Load();
  }
  for (const std::string& page : data.pages) out.Add(page);
}

}  // namespace

std::vector<std::string> StartupPictureFiles(const std::string& resourceScript, const std::vector<std::string>& fonts) {
  Collector c;
  if (!resourceScript.empty()) c.Script(resourceScript, 0);
  for (const std::string& font : fonts) FontPages(font, c);
  return c.files;
}

void StartEarlyPictureDecoding(const std::string& resourceScript, const std::vector<std::string>& fonts) {
  size_t size = 0;
  const unsigned char* sheet = luxFont::SystemFontPicture(&size);
  // The built-in font first (every start makes it), then the list, which the
  // worker reads itself: the caller only starts a thread.
  lux::pictures::PrefetchPictures({}, {{sheet, size}},
                                  [resourceScript, fonts] { return StartupPictureFiles(resourceScript, fonts); });
}

}  // namespace lux::res
