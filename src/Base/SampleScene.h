#pragma once
// Coloured quads that the sample game's scripts draw until sprites and entities
// are bound to the scripts:
//   SampleBackground("0xFF203040")           -- a full-screen colour
//   SampleQuad(x, y, w, h, "0xFFFFC040")     -- a filled rectangle (logical pixels)
//   SampleClear()                            -- removes both
// Colours are "0xAARRGGBB" texts or numbers. Drawn after the entities.

class LUX;

void DrawSampleScene(LUX* lux);
// Number of quads (background included) the scripts have asked for.
int SampleSceneQuadCount();
