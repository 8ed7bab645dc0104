// Texture loading for the resource manager: a texture name as the game's data
// writes it (usually without an extension) becomes a texture.
//
//  - A name whose file does not exist is looked up under the picture extensions
//    "png", "jpg", "rgb.jpg", "dds", "bmp", "dib", "jpeg", "tga" (in this order;
//    when several exist, the last one found wins).
//  - A colour picture found as "<stem>.rgb.jpg" takes its alpha from the grey
//    picture "<stem>.alpha.png" beside it (only when both have the same size).
//  - Pictures larger than 2048 x 2048, or larger than the device can hold, load
//    with warnings; a texture larger than its picture repeats the picture's last
//    column and row into the spare area.
//  - A name that cannot be resolved writes a diagnosis with a folder listing.
//
// The work is split so that worker threads never touch the graphics device:
// PrepareTexturePicture (any thread) reads and decodes; UploadTexturePicture
// (main thread) makes the texture. TextureLoad does both on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/LUX.h"
#include "platform/pictures/PictureDecoder.h"

// Where the loader's messages go. The default writes to the platform's plain
// log; the engine installs one that writes the HTML game log (thread-safe) and
// the console. toConsole marks the lines the console also shows.
enum class TextureLogLevel { Info, Warning, Error };
using TextureLogSink = void (*)(TextureLogLevel level, const std::string& text, bool toConsole);
void SetTextureLogSink(TextureLogSink sink);  // null restores the default

constexpr int kPermittedTextureSide = 2048;

struct PreparedTexture {
  std::string loadPath;  // the file that was read
  std::string loadExt;   // its extension as found ("rgb.jpg" for split pictures)
  DecodedPicture picture;
  // The upload in steps makes the picture's alpha plane with the rows when
  // the decoder did not read one.
  bool alphaFromRows = false;
};

// Finds folder/stem.<ext> for each picture extension; the last one found wins.
// TextureFileSearchCount() counts the searches (tests).
uint64_t TextureFileSearchCount();
bool FindTextureFile(const std::string& folder, const std::string& stem, std::string& path, std::string& ext);

// The file a texture name loads: the name itself when that file exists, else
// what the extension search finds. Empty when there is none, and for a split
// picture ("rgb.jpg" with its alpha picture), which only its texture name makes.
std::string TextureFileOf(const std::string& name);

// Reads and decodes the picture of a texture name, alpha picture merged. False
// (with the diagnosis or the decoder's message written) when there is none.
// Safe on any thread.
bool PrepareTexturePicture(const std::string& name, const std::string& alphaName, PreparedTexture& out);

// Makes the texture from a prepared picture, with the size warnings and the edge
// repeat, and keeps a copy of its alpha for pixel tests. Main thread only.
HTEXTURE UploadTexturePicture(const PreparedTexture& prepared);

// The same upload in steps, so that a large picture made while frames run costs
// each frame only a band of rows (main thread only):
//  - BeginTextureUpload makes a texture of the picture's size whose pixels are
//    not written yet; null when the picture cannot be made that way (none, or
//    larger than kPermittedTextureSide: use UploadTexturePicture);
//  - UploadTextureRows writes the rows [firstRow, firstRow + rows) (clipped to
//    the picture) and their part of the alpha copy; false when nothing could
//    be written;
//  - FinishTextureUpload, after the last row, writes the warnings and keeps the
//    alpha copy (the picture's alpha plane is taken: call it last).
// The texture must not be drawn or handed out before it is finished.
HTEXTURE BeginTextureUpload(const PreparedTexture& prepared);
bool UploadTextureRows(HTEXTURE texture, PreparedTexture& prepared, int firstRow, int rows);
void FinishTextureUpload(HTEXTURE texture, PreparedTexture& prepared);

// A texture holding the picture (its own size recorded), with its full chain
// of smaller levels when mipmaps is set. Main thread only.
HTEXTURE CreateTextureFromPicture(const DecodedPicture& picture, bool mipmaps = false);

// Both steps (main thread). 0 when the texture cannot be loaded.
HTEXTURE TextureLoad(const std::string& name, const std::string& alphaName = std::string());

// ExtendEdges and the texture bitmaps: platform/pictures/Bitmap.h.

// The alpha of a loaded texture's pixel (in picture coordinates), from the copy
// kept at loading. False when the texture has no copy or the point is outside.
bool GetTextureAlphaAt(HTEXTURE texture, int x, int y, uint8_t& alpha);
// The size of that copy (the picture's size); false when there is none.
bool GetTextureAlphaSize(HTEXTURE texture, int& width, int& height);
// Keeps `alpha` (width x height values, row after row) as the texture's copy.
void SetTextureAlpha(HTEXTURE texture, int width, int height, std::vector<uint8_t> alpha);
// Keeps a copy whose every alpha is 255 (an opaque picture: no plane is held).
void KeepOpaqueAlpha(HTEXTURE texture, int width, int height);
// Keeps the picture's alpha as the copy of the texture made from it (the second
// form takes the alpha plane the decoder read, when it read one; an opaque
// picture keeps no plane).
void KeepTextureAlpha(HTEXTURE texture, const DecodedPicture& picture);
void KeepTextureAlpha(HTEXTURE texture, DecodedPicture&& picture);
// Forgets the copy (the platform does when it frees the texture).
void ForgetTextureAlpha(HTEXTURE texture);
