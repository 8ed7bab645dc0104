#pragma once
// Puts the sample scene's drawing (quads, pictures, texts) into the entity list
// as its lowest entity, so that entities made by the scripts draw over it.
void CreateSampleBackdrop();
