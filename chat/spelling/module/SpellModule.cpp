// The spelling module on Enchant with a Hunspell dictionary (American English by default). The
// program loads it with dlopen and calls the four entry points of SpellModuleApi.h, always from one
// thread; a lock keeps the checker consistent all the same.
#include <enchant.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "chat/spelling/SpellModuleApi.h"

// Exports each entry point under its plain C name with default visibility, so the loader can look
// it up by name after dlopen.
#define SPELL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// American English unless ZORVI_SPELL_LANGUAGE names another dictionary ("de_DE").
constexpr const char* kDefaultLanguage = "en_US";

// Every entry point takes this lock before touching the broker or the dictionary.
std::mutex gLock;
// Set by the first attempt, whether it succeeds or not, so a missing dictionary is never requested
// again.
bool gInitialized = false;
EnchantBroker* gBroker = nullptr;
EnchantDict* gDict = nullptr;

// The caller must hold gLock. Returns 0 when a dictionary is loaded and -1 otherwise; later calls
// only report the first attempt's result.
int InitializeLocked() {
    if (gInitialized)
        return gDict ? 0 : -1;
    gInitialized = true;
    gBroker = enchant_broker_init();
    const char* language = getenv("ZORVI_SPELL_LANGUAGE");
    // An unset or empty ZORVI_SPELL_LANGUAGE falls back to kDefaultLanguage.
    if (!language || !*language)
        language = kDefaultLanguage;
    if (gBroker)
        gDict = enchant_broker_request_dict(gBroker, language);
    return gDict ? 0 : -1;
}

// One character of the text: its code point and where its bytes lie.
struct Character {
    char32_t codePoint;
    // byte is the offset of the character's first byte in the UTF-8 text, and size is 1 to 4.
    size_t byte;
    size_t size;
};

// Strict UTF-8 decoding: false for overlong forms, surrogates, values past U+10FFFF and
// cut-off sequences.
bool Decode(std::string_view text, std::vector<Character>* characters) {
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[pos]);
        // The lead byte fixes the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. Continuation bytes and 0xF8 upward give 0 and fail.
        size_t size = lead < 0x80           ? 1
                      : (lead >> 5) == 0x6  ? 2
                      : (lead >> 4) == 0xE  ? 3
                      : (lead >> 3) == 0x1E ? 4
                                            : 0;
        if (size == 0 || pos + size > text.size())
            return false;
        // Keeps the payload bits of the lead byte: 0x7F >> size is 0x1F for 2, 0x0F for 3 and 0x07
        // for 4. For C3 A9, 0xC3 & 0x1F is 0x03, then (0x03 << 6) | 0x29 is 0xE9.
        char32_t value = size == 1 ? lead : lead & (0x7F >> size);
        for (size_t i = 1; i < size; i++) {
            unsigned char next = static_cast<unsigned char>(text[pos + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // These are the smallest values each length may encode. C0 80 decodes to 0, which is below
        // 0x80, and is refused as overlong.
        static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kSmallest[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        characters->push_back({value, pos, size});
        pos += size;
    }
    return true;
}

bool IsApostrophe(char32_t c) {
    return c == U'\'' || c == U'\u2019';
}

bool IsWordCharacter(char32_t c) {
    // Enchant's word characters, plus both apostrophes so that a contraction stays one run.
    return enchant_dict_is_word_character(gDict, c, 1) != 0 || IsApostrophe(c);
}

// A word may not begin or end with an apostrophe or joiner: quotes around a word are not
// part of it.
bool IsEdgeOnly(char32_t c) {
    return IsApostrophe(c) || c == U'-' || c == U'_';
}

// Numbers and names with digits or underscores are no words to check.
bool IsCheckable(const std::vector<Character>& characters, size_t first, size_t end) {
    for (size_t i = first; i < end; i++) {
        char32_t c = characters[i].codePoint;
        if ((c >= U'0' && c <= U'9') || c == U'_')
            return false;
    }
    return true;
}

// end is one past the last character. The word goes to Enchant as its byte span, from the first
// character's first byte to the last character's last byte.
bool IsMisspelt(std::string_view text, const std::vector<Character>& characters, size_t first,
                size_t end) {
    size_t byte = characters[first].byte;
    size_t bytes = characters[end - 1].byte + characters[end - 1].size - byte;
    // enchant_dict_check returns 0 for a known word and a negative value on error, so only a
    // positive result marks the word; an error reads as correctly spelt.
    return enchant_dict_check(gDict, text.data() + byte, static_cast<ssize_t>(bytes)) > 0;
}

}  // namespace

SPELL_EXPORT int InitializeCocoa(void) {
    std::lock_guard<std::mutex> hold(gLock);
    return InitializeLocked();
}

// start, *offset and *length count decoded characters, not bytes. Returns 0 with *length 0 when
// nothing from start on is misspelt. Returns -1 for a null argument, no dictionary or invalid
// UTF-8, leaving the outputs untouched.
SPELL_EXPORT int CheckSpellingOfString(const char* text, size_t start, size_t* offset,
                                       size_t* length) {
    if (!text || !offset || !length)
        return -1;
    std::lock_guard<std::mutex> hold(gLock);
    if (InitializeLocked() != 0)
        return -1;
    std::string_view view(text);
    std::vector<Character> characters;
    if (!Decode(view, &characters))
        return -1;
    *offset = 0;
    *length = 0;
    size_t i = start;
    while (i < characters.size()) {
        if (!IsWordCharacter(characters[i].codePoint)) {
            i++;
            continue;
        }
        size_t end = i;
        while (end < characters.size() && IsWordCharacter(characters[end].codePoint))
            end++;
        size_t first = i;
        size_t last = end;
        // Strips quotes and joiners from both ends, so "'-word-'" is checked as "word". A run made
        // only of such characters leaves first == last and is skipped.
        while (first < last && IsEdgeOnly(characters[first].codePoint))
            first++;
        while (last > first && IsEdgeOnly(characters[last - 1].codePoint))
            last--;
        if (first < last && IsCheckable(characters, first, last) &&
            IsMisspelt(view, characters, first, last)) {
            *offset = first;
            *length = last - first;
            return 0;
        }
        // Moves past the whole run, so nothing inside a word already checked is looked at again.
        i = end;
    }
    return 0;
}

// Returns a malloc'd block of NUL-terminated suggestions followed by one more NUL, which the
// caller frees; suggestions A and B give "A\0B\0\0". Returns null for empty input, invalid UTF-8,
// no dictionary or no suggestions.
SPELL_EXPORT char* GuessesForWord(const char* word) {
    if (!word || !*word)
        return nullptr;
    std::lock_guard<std::mutex> hold(gLock);
    if (InitializeLocked() != 0)
        return nullptr;
    std::vector<Character> characters;
    // Decoded only to refuse invalid UTF-8; the characters themselves are not used.
    if (!Decode(word, &characters))
        return nullptr;
    size_t count = 0;
    char** suggestions = enchant_dict_suggest(gDict, word, -1, &count);
    if (!suggestions)
        return nullptr;
    std::string block;
    for (size_t i = 0; i < count; i++) {
        if (suggestions[i] && *suggestions[i]) {
            block += suggestions[i];
            block += '\0';
        }
    }
    enchant_dict_free_string_list(gDict, suggestions);
    if (block.empty())
        return nullptr;
    char* result = static_cast<char*>(malloc(block.size() + 1));
    if (!result)
        return nullptr;
    memcpy(result, block.data(), block.size());
    result[block.size()] = '\0';
    return result;
}

// The word is added to the dictionary's session list only, not saved to a personal word list, and
// documentTag is ignored. Returns -1 for empty input, no dictionary or invalid UTF-8.
SPELL_EXPORT int IgnoreWord(const char* word, long documentTag) {
    (void)documentTag;
    if (!word || !*word)
        return -1;
    std::lock_guard<std::mutex> hold(gLock);
    if (InitializeLocked() != 0)
        return -1;
    std::vector<Character> characters;
    if (!Decode(word, &characters))
        return -1;
    enchant_dict_add_to_session(gDict, word, -1);
    return 0;
}
