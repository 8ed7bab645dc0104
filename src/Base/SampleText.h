#pragma once
// Texts of the sample game, drawn with fonts from the resource manager until the
// text entities exist. Scripts add them with "SampleText" and "SampleTextBox" and
// remove them with "SampleTextClear". An entity of the scene draws them, above
// the backdrop and pictures (layers below 0) and below the other entities.

void DrawSampleTexts();
int SampleTextCount();
// Puts the entity that draws the texts into the entity list.
void CreateSampleTextLayer();
