// The sample game's showcase of the resource script: sprites, animations,
// particle systems and a rippling distortion mesh declared in
// "data\Resource\main.res", placed by the scripts and drawn every frame.
#pragma once

class LUX;

void DrawSampleResources(LUX* lux);
