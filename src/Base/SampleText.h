#pragma once
// Texts of the sample game, drawn with fonts from the resource manager until the
// text entities exist. Scripts add them with "SampleText" and "SampleTextBox" and
// remove them with "SampleTextClear"; the application draws them every frame.

void DrawSampleTexts();
int SampleTextCount();
