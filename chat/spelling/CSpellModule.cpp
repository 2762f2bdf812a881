/*
 * Loads a spelling module once with dlopen, looks up its entry points and wraps each call with the
 * Mac Roman to UTF-8 conversion the module expects. Load sets fStatus, and the other methods
 * return nothing unless it is kReady. Answers are checked before use: offsets must lie within the
 * text, and guesses must survive the round trip to Mac Roman.
 */
#include "chat/spelling/CSpellModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "foundation/MacRoman.h"

namespace {

bool HasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Nothing when a character has no Mac Roman form (the round trip must give it back whole).
bool StrictMacRoman(const std::string& utf8, std::string* macRoman) {
    *macRoman = Utf8ToMacRoman(utf8);
    // A character with no Mac Roman form does not come back unchanged, so the comparison fails and
    // the guess is refused.
    return MacRomanToUtf8(*macRoman) == utf8;
}

}  // namespace

CSpellModule::~CSpellModule() {
    // Loaded with RTLD_NODELETE: the checker's own libraries stay, only the handle goes.
    if (fHandle)
        dlclose(fHandle);
}

int CSpellModule::Load(const std::string& path) {
    // fTried is set before anything can fail, so a failed load is never retried and later calls
    // return the same status.
    if (fTried)
        return fStatus;
    fTried = true;
    // Without a slash dlopen would search the library path, so only an explicit path is opened.
    if (path.empty() || path.find('/') == std::string::npos)
        return fStatus;
    fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!fHandle)
        return fStatus;
    auto initialize = reinterpret_cast<InitializeCocoaProc>(dlsym(fHandle, ZORVI_SPELL_INITIALIZE));
    fCheck = reinterpret_cast<CheckSpellingOfStringProc>(dlsym(fHandle, ZORVI_SPELL_CHECK));
    fGuesses = reinterpret_cast<GuessesForWordProc>(dlsym(fHandle, ZORVI_SPELL_GUESSES));
    fIgnore = reinterpret_cast<IgnoreWordProc>(dlsym(fHandle, ZORVI_SPELL_IGNORE));
    // The initializer is optional, but the three other entry points are required; without them the
    // status stays kMissing.
    if (!fCheck || !fGuesses || !fIgnore)
        return fStatus;
    // An initializer that returns nonzero means there is no dictionary, giving kNoChecker.
    fStatus = (initialize && initialize() != 0) ? kNoChecker : kReady;
    return fStatus;
}

int CSpellModule::Check(std::string_view macRoman, std::size_t* offset, std::size_t* length) const {
    if (!IsReady() || !offset || !length || HasNul(macRoman))
        return -1;
    *offset = 0;
    *length = 0;
    // An empty text has no misspelt word, so the module is not called.
    if (macRoman.empty())
        return 0;
    std::string utf8 = MacRomanToUtf8(macRoman);
    std::size_t found = 0;
    std::size_t size = 0;
    // Checks from character 0. Each Mac Roman byte is one character, so the answer must fit the
    // byte count: with 10 bytes, offset 8 and length 3 are refused.
    if (fCheck(utf8.c_str(), 0, &found, &size) != 0)
        return -1;
    // A module answering outside the text is not believed.
    if (found > macRoman.size() || size > macRoman.size() - found)
        return -1;
    *offset = found;
    *length = size;
    return 0;
}

std::vector<std::string> CSpellModule::Guesses(std::string_view macRomanWord) const {
    std::vector<std::string> guesses;
    if (!IsReady() || macRomanWord.empty() || HasNul(macRomanWord))
        return guesses;
    std::string utf8 = MacRomanToUtf8(macRomanWord);
    char* block = fGuesses(utf8.c_str());
    if (!block)
        return guesses;
    // The block holds NUL-terminated strings ended by an empty one; each step skips one guess and
    // its NUL.
    for (const char* guess = block; *guess; guess += std::strlen(guess) + 1) {
        std::string macRoman;
        // A guess Mac Roman cannot hold could not be typed into the chat.
        if (StrictMacRoman(guess, &macRoman))
            guesses.push_back(macRoman);
    }
    // Released with free, as the module's API requires, after every guess was copied.
    free(block);
    return guesses;
}

int CSpellModule::Ignore(std::string_view macRomanWord) const {
    if (!IsReady() || macRomanWord.empty() || HasNul(macRomanWord))
        return -1;
    // The document tag is passed as 0.
    return fIgnore(MacRomanToUtf8(macRomanWord).c_str(), 0) == 0 ? 0 : -1;
}
