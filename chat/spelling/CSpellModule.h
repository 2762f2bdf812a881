#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "chat/spelling/SpellModuleApi.h"

// One loaded spelling module, spoken to in Mac Roman: the module works in UTF-8 and counts
// characters, and each Mac Roman byte is one character, so its offsets are our byte offsets.
class CSpellModule {
public:
    static constexpr int kReady = 0;
    static constexpr int kMissing = -1;    // no module at that path, or an entry point absent
    static constexpr int kNoChecker = -2;  // loaded, but it has no dictionary

    CSpellModule() = default;
    ~CSpellModule();
    CSpellModule(const CSpellModule&) = delete;
    CSpellModule& operator=(const CSpellModule&) = delete;

    // Loads the module at `path`, calls "InitializeCocoa" when it exists and looks up the
    // other entry points. One of the status values above; only the first call loads.
    int Load(const std::string& path);
    bool IsReady() const { return fStatus == kReady; }

    // -1 without a checker or for text holding a NUL; 0 otherwise, with the first misspelt
    // word (length 0 when there is none, and for an empty text).
    int Check(std::string_view macRoman, std::size_t* offset, std::size_t* length) const;
    // Suggestions that Mac Roman can hold, best first; none for an empty word.
    std::vector<std::string> Guesses(std::string_view macRomanWord) const;
    // 0, or -1 without a checker or for an empty word.
    int Ignore(std::string_view macRomanWord) const;

private:
    void* fHandle = nullptr;
    int fStatus = kMissing;
    bool fTried = false;
    CheckSpellingOfStringProc fCheck = nullptr;
    GuessesForWordProc fGuesses = nullptr;
    IgnoreWordProc fIgnore = nullptr;
};
