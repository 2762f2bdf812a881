#pragma once

class QLabel;

// Sizes a word-wrapped label to its text and the font in use: as wide as the text needs up
// to about `widestCharacters` average characters (never narrower than `narrowestCharacters`),
// and as high as its wrapped lines need at that width. Call it again after the text or the
// font changes. A layout with QLayout::SetFixedSize then sizes its window around it, so no
// line is cut off at any font size. Main thread only.
void FitWrappedLabel(QLabel* label, int widestCharacters = 60, int narrowestCharacters = 30);
