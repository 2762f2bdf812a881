/*
 * Keeps the installed string lists and the interface language in atomics, reads strings through
 * them, and cleans names for display. The language is decided lazily from one resource string and
 * is reset whenever new lists are installed. cleanupstring rewrites a length-prefixed name in
 * place according to that language.
 */
#include "foundation/ResourceStrings.h"

#include <atomic>
#include <cstring>

namespace {

constexpr int kLanguageList = 1000;
constexpr int kLanguageIndex = 12;
// 0 marks a language not yet decided; SetResourceStrings stores it, so the next GetCurrentLanguage
// reads the new lists.
constexpr uint32_t kUndecided = 0;

std::atomic<const IResourceStrings*> gStrings{nullptr};
std::atomic<uint32_t> gLanguage{kUndecided};

uint32_t DecideLanguage() {
    const std::string tag = getrestring(kLanguageList, kLanguageIndex);
    struct Tag {
        const char* text;
        uint32_t language;
    };
    static constexpr Tag kTags[] = {
        {"(en)", kLanguageEnglish}, {"(fr)", kLanguageFrench}, {"(ja)", kLanguageJapanese}};
    for (const Tag& known : kTags) {
        if (CompareStrings(0, tag.c_str(), known.text) == 0)
            return known.language;
    }
    return kLanguageEnglish;
}

bool IsShiftJisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF);
}

bool IsUnsafeHighByte(unsigned char c) {
    return c >= 0xF0 && c <= 0xFC;
}

}  // namespace

void SetResourceStrings(const IResourceStrings* strings) {
    gStrings.store(strings);
    gLanguage.store(kUndecided);
}

std::string getrestring(int list, int index) {
    std::string text;
    const IResourceStrings* strings = gStrings.load();
    if (!strings || !strings->GetResourceString(list, index, text))
        return {};
    return text;
}

char* getrestring(int list, int index, char* out, size_t outSize) {
    if (!out || outSize == 0)
        return out;
    const std::string text = getrestring(list, index);
    // Leaves room for the terminator: a 5-byte text with outSize 4 copies 3 bytes, and with
    // outSize 6 all five.
    const size_t length = text.size() < outSize ? text.size() : outSize - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return out;
}

uint32_t GetCurrentLanguage() {
    uint32_t language = gLanguage.load();
    if (language == kUndecided) {
        language = DecideLanguage();
        gLanguage.store(language);
    }
    return language;
}

void cleanupstring(StringPtr name, int limit) {
    cleanupstring(name, limit, GetCurrentLanguage());
}

void cleanupstring(StringPtr name, int limit, uint32_t language) {
    if (!name || name[0] == 0)
        return;
    const int length = name[0];
    if (language == kLanguageJapanese) {
        // High bytes that are not the second half of a two-byte character would show as
        // symbols of the system font.
        if (IsUnsafeHighByte(name[1]))
            name[1] = ' ';
        // A byte in 0xF0..0xFC is kept only right after a lead byte 0x81..0x9F or 0xE0..0xEF,
        // where it is the second half of a two-byte character; the first byte has no predecessor,
        // so it is always replaced.
        for (int i = 2; i <= length; ++i) {
            if (IsUnsafeHighByte(name[i]) && !IsShiftJisLeadByte(name[i - 1]))
                name[i] = ' ';
        }
        return;
    }
    if (name[1] != 0xF0)
        return;
    // A leading 0xF0 gets a space in front; the last character goes when the name would reach
    // the limit (or pass 255 characters).
    const int kept = (length + 1 >= limit || length + 1 > 255) ? length - 1 : length;
    // Example: a 10-character name with limit 11 keeps 9 characters and ends at length 10; with
    // limit 32 it keeps all 10 and grows to 11. The buffer needs kept + 2 bytes.
    std::memmove(name + 2, name + 1, size_t(kept));
    name[1] = ' ';
    name[0] = static_cast<unsigned char>(kept + 1);
}
