#pragma once
// Pictures of the sample game: sprites and frame animations over textures from
// the resource manager, until the scene entities exist. Scripts add them with
// "SamplePicture" and remove them with "SamplePictureClear"; "SampleAttachPack"
// attaches a resource pack. The application draws them every frame.

class LUX;

void DrawSamplePictures(LUX* lux);
int SamplePictureCount();
