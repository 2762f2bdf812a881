#pragma once

#include <cstddef>
#include <string_view>

#include "chat/emoticons/SmileyTableFile.h"
#include "foundation/CHashTable.h"

// The emoticon codes: exact byte strings, each naming one emoticon. A code entered again
// (the user's set after the application's) hides the earlier one.
class CSmileyCodes {
public:
    // False for an empty code or one longer than kMaxSmileyCode bytes.
    bool Add(std::string_view code, int entry);

    // The emoticon of exactly this code, or -1.
    int Find(std::string_view code) const;

    // The longest code at the start of `text` (looked for from the longest possible length
    // down to one byte): its length and emoticon, or length 0 when no code starts there.
    // A NUL byte ends the text, since codes hold none.
    std::size_t LongestPrefix(const char* text, std::size_t length, int* entry) const;

    std::size_t GetLongestCode() const { return fLongest; }
    std::size_t GetCount() const { return fTable.GetCount(); }

private:
    // The stored value: the code zero-padded to 32 bytes, then its emoticon.
    struct Value {
        char code[kMaxSmileyCode + 1];
        int entry;
    };

    CHashTable fTable;
    std::size_t fLongest = 0;
};
