#pragma once
// Graphics entry points for the platform's own code beyond the LUX interface.

#include <cstddef>
#include <cstdint>

#include "platform/core/LUX.h"

// A texture made from 32-bit ARGB pixels (rows from the top, width x height), for
// picture loaders. recordedW/H: the picture's own size when the pixels were padded
// (0: width, height). keepCopy keeps the pixels on the CPU side so that locks for
// reading (hit tests) cost nothing. Main thread only. Null, with "Can't create
// texture" reported, without a device or for a bad size.
HTEXTURE luxGfxCreateTextureFromPixels(int width, int height, const uint32_t* argb, bool mipmaps, bool keepCopy = false,
                                       int recordedW = 0, int recordedH = 0);

// Writes w x h pixels (rows rowPitch pixels apart) at (x, y) of a texture made
// from pixels (a texture made with null pixels is filled this way, a band of
// rows at a time). False for a bad texture or rectangle. Main thread only.
bool luxGfxWriteTexturePixels(HTEXTURE texture, int x, int y, int w, int h, const uint32_t* argb, int rowPitch);

// Converts a decoded video picture (Y'CbCr planes) into the upper-left
// picture.width x picture.height pixels of a texture made from pixels, on the
// graphics device. False, with nothing changed, when the device cannot (or for
// a bad texture or size): the caller converts on the CPU. Main thread only.
bool luxGfxWriteVideoPicture(HTEXTURE texture, const luxVideoPicture& picture);

// Writing the upper-left w x h pixels of a texture made from pixels anew, as a
// video does with every frame: Begin gives the place to write all of them (rows
// *rowPitch pixels apart; what it holds before is undefined), End hands them to
// the device, which copies them into the texture while the caller goes on. Null
// for a bad texture or size, or one locked or being written. Main thread only.
uint32_t* luxGfxBeginFrameWrite(HTEXTURE texture, int w, int h, int* rowPitch);
void luxGfxEndFrameWrite(HTEXTURE texture);

// Shows the frame the loop drew last if it is still waiting for the next
// frame's scene. Called before long work on the main thread (loading pictures,
// running script files), so that a loading screen drawn in the frame before
// is on the screen during the work. Main thread only.
void luxGfxPresentPendingFrame();

// True when the texture is live (made by the platform and not freed yet). For
// handles that come from outside, such as numbers a script gives. Main thread only.
bool luxGfxIsTexture(HTEXTURE texture);

// The live textures: how many, and the bytes their surfaces and CPU-side
// copies hold (0 and 0 without a device). Main thread only.
void luxGfxTextureTotals(std::size_t& count, std::size_t& bytes);
