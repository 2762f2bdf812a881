#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Styles keep a font family as a number, as the stored records always have. Numbers are
// mapped to font families here, in one place, for the style editor and the chat panes.
// Number 0 is the pane's own font (the chat window's, or the system's).
struct font_family_t {
    int16_t number;
    const char* family;  // a fontconfig family name; "" for the pane's font
    const char* title;   // what the font popup shows
};

// The families the font popup offers, in popup order; the first is number 0.
const std::vector<font_family_t>& FontFamilies();

// The family of a number; "" (the pane's font) for 0 and for numbers we do not know.
const char* FontFamilyName(int16_t number);

// The number of a family offered in the popup; 0 when it is none of them.
int16_t FontFamilyNumber(std::string_view family);
