#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/FourCC.h"

// The code of a text of up to four bytes; a shorter text is padded with spaces on the right
// (as such codes are written), a longer one is cut to its first four bytes.
uint32_t FourCharCodeFromText(std::string_view text);

// The four bytes of a code, most significant first.
std::string FourCharCodeToText(uint32_t code);
