/*
 * Loads a named picture as a texture. It first finds the file, trying the known extensions when
 * the exact name is missing, then decodes it through DecodePicture and, for an "rgb.jpg" picture,
 * merges a separate alpha picture into it. The result is uploaded either at once
 * (UploadTexturePicture) or in steps: BeginTextureUpload, then UploadTextureRows from row 0
 * downward, then FinishTextureUpload last. Each texture also keeps a CPU copy of its alpha in a
 * handle-keyed map under its own mutex, and GetTextureAlphaAt answers pixel tests from that copy.
 * Every message goes through one swappable sink.
 */
#include "platform/pictures/TextureLoad.h"

#include "platform/pictures/Bitmap.h"

#include "platform/core/LUX_Gfx.h"
#include "platform/core/LUX_Impl.h"
#include "platform/core/ScriptLocation.h"
#include "platform/files/FilePath.h"
#include "platform/files/TextConvert.h"
#include "platform/os/PathResolver.h"
#include "platform/resources/ResourceBackend.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

namespace {

// Warning and Error map to their log rows and Info maps to Plain; nothing is written before
// LUX_Impl exists.
void DefaultSink(TextureLogLevel level, const std::string& text, bool toConsole) {
  if (toConsole) return;  // the console lines repeat the log's
  LUX_Impl* lux = LUX_Impl::Instance();
  if (!lux) return;
  lux->WriteLogLine(text, level == TextureLogLevel::Warning ? LUX_Impl::ELogLine::Warning
                          : level == TextureLogLevel::Error ? LUX_Impl::ELogLine::Error
                                                            : LUX_Impl::ELogLine::Plain);  // safe from any thread
}

// Atomic so that SetTextureLogSink can swap the sink while other threads log; each message loads
// the pointer once.
std::atomic<TextureLogSink> gSink{&DefaultSink};

void Log(TextureLogLevel level, const std::string& text) { gSink.load()(level, text, false); }
void Console(const std::string& text) { gSink.load()(TextureLogLevel::Warning, text, true); }

// Each warning is sent twice, once as a log row and once as a console line prefixed "WARNING: ".
void Warn(const std::string& text) {
  Log(TextureLogLevel::Warning, text);
  Console("WARNING: " + text);
}

// An exception from the existence check counts as a missing file, so a lookup never throws out of
// the load.
bool Exists(const std::string& path) {
  try {
    return IsFileExists(path);
  } catch (const std::exception&) {
    return false;
  }
}

// The folders already listed by a diagnosis: a folder is listed once a run
// (a level with many missing pictures in one folder would repeat the same
// listing for each). Bounded: beyond the limit no more folders are listed.
std::mutex gListedMutex;
std::set<std::string> gListedFolders;
constexpr size_t kMaxListedFolders = 256;

// Whether the folder is to be listed now (the first time only).
bool FirstListing(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gListedMutex);
  // The size check comes first, so once 256 folders are recorded nothing more is inserted and
  // every later diagnosis skips its listing. Normalizing means two spellings of one folder count
  // as one.
  return gListedFolders.size() < kMaxListedFolders && gListedFolders.insert(NormalizeFilePath(folder)).second;
}

// The diagnosis of a name that names no picture, with a listing of its folder
// (the name as the caller wrote it, and the line of the script that asked).
void Diagnose(const std::string& name, const std::string& ext, const std::string& stem, const std::string& folder) {
  const char Q = '"';
  std::string text = "TextureLoad: Specified wrong texture file name ";
  text += Q + name + Q + lux::ScriptLocationSuffix() + " \n";
  text += "fileExists: false\n";
  text += "fileExt:\t " + std::string(1, Q) + ext + Q + "\n";
  text += "fileName:\t " + std::string(1, Q) + stem + Q + "\n";
  text += "filePath:\t " + std::string(1, Q) + folder + Q + "\n";
  const bool list = FirstListing(folder);
  if (!list) text += "The folder's contents are listed at its first missing picture.\n";
  Log(TextureLogLevel::Error, text);
  if (!list) return;
  // A name without a folder lists the root, as the search pattern "\*" does.
  std::string dirPath = folder.empty() ? std::string("/") : lux::os::ResolvePath(folder);
  DIR* dir = opendir(dirPath.c_str());
  if (!dir) {
    const int error = errno;
    Log(TextureLogLevel::Error, "The folder \"" + LogSafeText(folder.empty() ? dirPath : folder) +
                                    "\" cannot be listed: " + std::generic_category().message(error) + " (error " +
                                    std::to_string(error) + ").\n");
    return;
  }
  Log(TextureLogLevel::Info, "Folder contents :\n");
  while (dirent* e = readdir(dir)) Log(TextureLogLevel::Info, e->d_name);
  closedir(dir);
}

bool ReadWhole(const std::string& path, std::string& data) {
  return luxResourceBackend::Current().ReadResource(path, data);
}

bool DecodeFile(const std::string& path, DecodedPicture& out) {
  std::string data;
  // The two readers' result codes let PictureFailureText tell a refused size from an unreadable
  // format; the path is appended through LogSafeText.
  if (!ReadWhole(path, data)) return false;  // the read reported it
  int first = 0, second = 0;
  if (DecodePicture(data.data(), data.size(), out, &first, &second)) return true;
  std::string text = PictureFailureText(data.data(), data.size(), first, second) + "\nFileName: " + LogSafeText(path);
  Log(TextureLogLevel::Error, text);  // an Error row: both logs
  return false;
}

// The alpha copies of loaded textures, for pixel tests. An opaque picture's
// copy holds no plane: every alpha is 255.
struct AlphaCopy {
  int width = 0, height = 0;
  bool opaque = false;
  std::vector<uint8_t> alpha;
};
std::mutex gAlphaMutex;
std::unordered_map<HTEXTURE, AlphaCopy> gAlpha;

// Prefers the decoder's plane when it covers every pixel; otherwise it takes each ARGB pixel's top
// byte, e.g. 0x80FF0000 gives 0x80.
std::vector<uint8_t> AlphaOf(const DecodedPicture& pic) {
  if (pic.alpha.size() == pic.pixels.size()) return pic.alpha;  // read by the decoder
  std::vector<uint8_t> alpha(pic.pixels.size());
  for (size_t i = 0; i < pic.pixels.size(); ++i) alpha[i] = static_cast<uint8_t>(pic.pixels[i] >> 24);
  return alpha;
}

// The size warnings of a made texture.
void WarnAboutSize(HTEXTURE tex, const std::string& loadPath) {
  LUX_Impl* lux = LUX_Impl::Instance();
  const int w0 = lux->Gfx_GetTextureWidth(tex, true), h0 = lux->Gfx_GetTextureHeight(tex, true);
  const int w1 = lux->Gfx_GetTextureWidth(tex, false), h1 = lux->Gfx_GetTextureHeight(tex, false);
  // The sizes asked with true are checked against kPermittedTextureSide and against the sizes
  // asked with false; either excess logs the load path first.
  if (w0 > kPermittedTextureSide || h0 > kPermittedTextureSide) {
    Warn(loadPath);
    Warn("Animation created by more than the permissible size.");
  }
  if (w0 > w1 || h0 > h1) {
    Warn(loadPath);
    Warn("The texture was cut off: " + std::to_string(w0) + "x" + std::to_string(h0) + " -> " + std::to_string(w1) +
         "x" + std::to_string(h1));
  }
}

// A null handle or an empty size keeps nothing; a later copy for the same handle replaces the
// earlier one.
void KeepAlphaCopy(HTEXTURE texture, int width, int height, bool opaque, std::vector<uint8_t> alpha) {
  if (texture == nullptr || width <= 0 || height <= 0) return;
  AlphaCopy copy;
  copy.width = width;
  copy.height = height;
  copy.opaque = opaque;
  copy.alpha = std::move(alpha);
  std::lock_guard<std::mutex> lock(gAlphaMutex);
  gAlpha[texture] = std::move(copy);
}

std::atomic<uint64_t> gTextureFileSearches{0};

}  // namespace

void SetTextureLogSink(TextureLogSink sink) { gSink.store(sink ? sink : &DefaultSink); }

uint64_t TextureFileSearchCount() { return gTextureFileSearches.load(); }

bool FindTextureFile(const std::string& folder, const std::string& stem, std::string& path, std::string& ext) {
  ++gTextureFileSearches;
  static const char* const kExtensions[] = {"png", "jpg", "rgb.jpg", "dds", "bmp", "dib", "jpeg", "tga"};
  bool found = false;
  for (const char* e : kExtensions) {
    std::string candidate = folder + "/" + stem + "." + e;
    if (Exists(candidate)) {
      path = candidate;
      ext = e;
      found = true;
    }
  }
  return found;
}

std::string TextureFileOf(const std::string& name) {
  if (Exists(name)) return name;
  const std::string stem = ExtractFileName(name), folder = ExtractFilePath(name);
  std::string path, ext;
  // A name with no stem or folder is not searched, and a match ending in "rgb.jpg" gives an empty
  // result.
  if (stem.empty() || folder.empty() || !FindTextureFile(folder, stem, path, ext) || ext == "rgb.jpg") return {};
  return path;
}

bool PrepareTexturePicture(const std::string& name, const std::string& alphaName, PreparedTexture& out) {
  std::string ext = ExtractFileExtention(name);
  std::string stem = ExtractFileName(name);
  std::string folder = ExtractFilePath(name);
  out.loadPath = name;
  out.loadExt = ext;
  // An existing name keeps its own extension; otherwise the search overwrites loadPath and
  // loadExt, which still hold the name if the search fails.
  if (!Exists(name)) {
    bool found = !stem.empty() && !folder.empty() && FindTextureFile(folder, stem, out.loadPath, out.loadExt);
    if (!found) {
      Diagnose(name, ext, stem, folder);
      return false;
    }
  }
  if (!DecodeFile(out.loadPath, out.picture)) return false;

  // Only a file found with the "rgb.jpg" extension gets an alpha merge; a name that exists keeps
  // its own extension, so the merge needs an exact "rgb.jpg" extension or the search.
  if (out.loadExt == "rgb.jpg") {
    // Without an alpha name the alpha comes from "<folder>/<stem>.alpha.png"; a missing or
    // undecodable alpha picture leaves the colour picture as it is.
    std::string alphaPath = alphaName.empty() ? folder + "/" + stem + ".alpha.png" : alphaName;
    DecodedPicture alpha;
    if (Exists(alphaPath) && DecodeFile(alphaPath, alpha)) {
      // Equal sizes also keep every index into alpha.pixels in range.
      if (alpha.width == out.picture.width && alpha.height == out.picture.height) {
        for (size_t i = 0; i < out.picture.pixels.size(); ++i)
          out.picture.pixels[i] = (out.picture.pixels[i] & 0x00FFFFFFu) | ((alpha.pixels[i] & 0x00FF0000u) << 8);
        // The pixels changed, so the decoder's plane and the opaque flag no longer hold and are
        // cleared.
        out.picture.alpha.clear();
        out.picture.opaque = false;
      } else {
        Warn(alphaPath);
        Warn("The alpha picture is " + std::to_string(alpha.width) + "x" + std::to_string(alpha.height) +
             ", the colour picture " + std::to_string(out.picture.width) + "x" + std::to_string(out.picture.height) +
             ": alpha not merged");
      }
    }
  }
  return true;
}

HTEXTURE CreateTextureFromPicture(const DecodedPicture& pic, bool mipmaps) {
  LUX_Impl* lux = LUX_Impl::Instance();
  // The product is taken in size_t, so a large width and height cannot overflow int before the
  // count is compared.
  if (!lux || pic.width <= 0 || pic.height <= 0 ||
      pic.pixels.size() != static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height))
    return nullptr;
  // One upload of the pixels as they are (the device builds the smaller levels
  // when asked): no blank texture filled afterwards through a lock.
  return luxGfxCreateTextureFromPixels(pic.width, pic.height, pic.pixels.data(), mipmaps, false, 0, 0);
}

HTEXTURE UploadTexturePicture(const PreparedTexture& prepared) {
  LUX_Impl* lux = LUX_Impl::Instance();
  const DecodedPicture& pic = prepared.picture;
  HTEXTURE tex = CreateTextureFromPicture(pic);
  if (!tex) return nullptr;
  const int w0 = lux->Gfx_GetTextureWidth(tex, true), h0 = lux->Gfx_GetTextureHeight(tex, true);
  const int w1 = lux->Gfx_GetTextureWidth(tex, false), h1 = lux->Gfx_GetTextureHeight(tex, false);
  // A texture larger than its picture repeats the picture's last column and row.
  if ((w0 < w1 || h0 < h1) && w0 > 0 && h0 > 0) PadTextureEdges(tex);
  WarnAboutSize(tex, prepared.loadPath);
  KeepTextureAlpha(tex, pic);
  return tex;
}

HTEXTURE BeginTextureUpload(const PreparedTexture& prepared) {
  const DecodedPicture& pic = prepared.picture;
  // Unlike CreateTextureFromPicture, this also refuses sides above kPermittedTextureSide, and it
  // creates the texture without pixels; the rows are written later.
  if (pic.width <= 0 || pic.height <= 0 || pic.width > kPermittedTextureSide || pic.height > kPermittedTextureSide ||
      pic.pixels.size() != static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height))
    return nullptr;
  return luxGfxCreateTextureFromPixels(pic.width, pic.height, nullptr, false, false, 0, 0);
}

bool UploadTextureRows(HTEXTURE texture, PreparedTexture& prepared, int firstRow, int rows) {
  const DecodedPicture& pic = prepared.picture;
  // Rows past the bottom are clamped: with height 100, firstRow 96 and rows 8, only 4 rows are
  // written.
  if (firstRow < 0 || rows <= 0 || firstRow >= pic.height) return false;
  rows = std::min(rows, pic.height - firstRow);
  // Without the decoder's alpha plane, the alpha copy grows with the rows,
  // while they are in the cache.
  if (firstRow == 0) prepared.alphaFromRows = !pic.opaque && pic.alpha.size() != pic.pixels.size();
  if (prepared.alphaFromRows) {
    DecodedPicture& picture = prepared.picture;
    picture.alpha.resize(picture.pixels.size());
    // Offsets are computed in size_t; for width 640, firstRow 2 and rows 3 they run from 1280 to
    // 3200.
    const size_t from = static_cast<size_t>(firstRow) * pic.width, to = from + static_cast<size_t>(rows) * pic.width;
    for (size_t i = from; i < to; ++i) picture.alpha[i] = static_cast<uint8_t>(pic.pixels[i] >> 24);
  }
  return luxGfxWriteTexturePixels(texture, 0, firstRow, pic.width, rows,
                                  pic.pixels.data() + static_cast<size_t>(firstRow) * pic.width, pic.width);
}

void FinishTextureUpload(HTEXTURE texture, PreparedTexture& prepared) {
  if (!texture) return;
  WarnAboutSize(texture, prepared.loadPath);
  // The picture is moved out, so prepared.picture is emptied; this call comes after the last row.
  KeepTextureAlpha(texture, std::move(prepared.picture));
}

void KeepTextureAlpha(HTEXTURE texture, const DecodedPicture& picture) {
  if (picture.opaque) return KeepOpaqueAlpha(texture, picture.width, picture.height);
  SetTextureAlpha(texture, picture.width, picture.height, AlphaOf(picture));
}

void KeepTextureAlpha(HTEXTURE texture, DecodedPicture&& picture) {
  // An opaque picture, or one without a full plane, takes the copying path; otherwise the plane
  // itself is moved into the map.
  if (picture.opaque || picture.alpha.size() != picture.pixels.size()) return KeepTextureAlpha(texture, picture);
  SetTextureAlpha(texture, picture.width, picture.height, std::move(picture.alpha));
  picture.alpha.clear();
}

HTEXTURE TextureLoad(const std::string& name, const std::string& alphaName) {
  PreparedTexture prepared;
  if (!PrepareTexturePicture(name, alphaName, prepared)) return nullptr;
  return UploadTexturePicture(prepared);
}

bool GetTextureAlphaAt(HTEXTURE texture, int x, int y, uint8_t& alpha) {
  std::lock_guard<std::mutex> lock(gAlphaMutex);
  auto it = gAlpha.find(texture);
  if (it == gAlpha.end() || x < 0 || y < 0 || x >= it->second.width || y >= it->second.height) return false;
  // An opaque copy holds no plane and answers 255 for every pixel inside its size.
  alpha = it->second.opaque ? 255 : it->second.alpha[static_cast<size_t>(y) * it->second.width + x];
  return true;
}

bool GetTextureAlphaSize(HTEXTURE texture, int& width, int& height) {
  std::lock_guard<std::mutex> lock(gAlphaMutex);
  auto it = gAlpha.find(texture);
  if (it == gAlpha.end()) return false;
  width = it->second.width;
  height = it->second.height;
  return true;
}

void SetTextureAlpha(HTEXTURE texture, int width, int height, std::vector<uint8_t> alpha) {
  // A plane whose length is not width times height is dropped without a message.
  if (alpha.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  KeepAlphaCopy(texture, width, height, false, std::move(alpha));
}

void KeepOpaqueAlpha(HTEXTURE texture, int width, int height) { KeepAlphaCopy(texture, width, height, true, {}); }

// Afterwards GetTextureAlphaAt and GetTextureAlphaSize return false for this handle.
void ForgetTextureAlpha(HTEXTURE texture) {
  std::lock_guard<std::mutex> lock(gAlphaMutex);
  gAlpha.erase(texture);
}
