#pragma once

#include <string_view>

// Names (Mac Roman bytes) ordered and compared the way the user's language orders text:
// letter case and accents count. <0, 0 or >0.
int CollateNames(std::string_view a, std::string_view b);

inline bool NamesEqual(std::string_view a, std::string_view b) {
    return CollateNames(a, b) == 0;
}
