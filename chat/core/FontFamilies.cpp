#include "chat/core/FontFamilies.h"

namespace {

// The numbers are the classic ones of the generic faces, so styles stored by older versions
// keep a face of the same kind: 2 serif, 3 sans serif, 4 fixed width.
const std::vector<font_family_t> kFamilies = {
    {0, "", "Chat Font"},
    {3, "Sans", "Sans Serif"},
    {2, "Serif", "Serif"},
    {4, "Monospace", "Monospace"},
};

// Other classic numbers of the same three kinds.
struct alias_t {
    int16_t number;
    int16_t sameAs;
};
const alias_t kAliases[] = {
    {20, 2},  // Times
    {21, 3},  // Helvetica
    {22, 4},  // Courier
};

}  // namespace

const std::vector<font_family_t>& FontFamilies() {
    return kFamilies;
}

const char* FontFamilyName(int16_t number) {
    for (const alias_t& alias : kAliases) {
        if (alias.number == number)
            number = alias.sameAs;
    }
    for (const font_family_t& family : kFamilies) {
        if (family.number == number)
            return family.family;
    }
    return "";
}

int16_t FontFamilyNumber(std::string_view family) {
    for (const font_family_t& entry : kFamilies) {
        if (family == entry.family)
            return entry.number;
    }
    return 0;
}
