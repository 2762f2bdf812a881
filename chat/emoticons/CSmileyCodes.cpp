/*
 * Maps emoticon codes to entry numbers through a hash table keyed on the code's bytes. Add copies
 * each code into a zero-padded Value and tracks the longest code seen. Find builds the same padded
 * key to look a code up. LongestPrefix combines the two to match the longest code at the start of
 * a text.
 */
#include "chat/emoticons/CSmileyCodes.h"

#include <cstring>

bool CSmileyCodes::Add(std::string_view code, int entry) {
    // Codes that contain NUL are refused, because the key depends on a NUL ending the code.
    if (code.empty() || code.size() > kMaxSmileyCode || code.find('\0') != std::string_view::npos)
        return false;
    // Zeroed so that every byte after the code, the terminator included, is NUL.
    Value value = {};
    std::memcpy(value.code, code.data(), code.size());
    value.entry = entry;
    // The key is the code with its terminating NUL, so "ab" never matches a stored "abc".
    if (!fTable.Enter(value.code, code.size() + 1, &value, sizeof(value)))
        return false;
    // fLongest bounds LongestPrefix's search and only ever grows.
    if (code.size() > fLongest)
        fLongest = code.size();
    return true;
}

int CSmileyCodes::Find(std::string_view code) const {
    if (code.empty() || code.size() > kMaxSmileyCode || code.find('\0') != std::string_view::npos)
        return -1;
    // Same zero-padded layout as in Add, so the first size + 1 bytes equal the stored key.
    char key[kMaxSmileyCode + 1] = {};
    std::memcpy(key, code.data(), code.size());
    const void* found = fTable.Find(key, code.size() + 1);
    if (!found)
        return -1;
    Value value;
    std::memcpy(&value, found, sizeof(value));
    return value.entry;
}

std::size_t CSmileyCodes::LongestPrefix(const char* text, std::size_t length, int* entry) const {
    if (!text)
        return 0;
    // Never tries a length longer than the longest code. For example, with fLongest 3 and a text
    // of length 4, it tries lengths 3, 2 and 1.
    std::size_t limit = length < fLongest ? length : fLongest;
    const void* nul = std::memchr(text, '\0', limit);
    if (nul)
        limit = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    for (std::size_t size = limit; size > 0; size--) {
        int found = Find(std::string_view(text, size));
        if (found >= 0) {
            if (entry)
                *entry = found;
            return size;
        }
    }
    return 0;
}
