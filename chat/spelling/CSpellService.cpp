#include "chat/spelling/CSpellService.h"

#include "chat/spelling/SpellCheck.h"

namespace {

// The wrappers take C strings: a text holding a NUL cannot be handed over whole.
bool IsCString(std::string_view text) {
    return text.find('\0') == std::string_view::npos;
}

}  // namespace

int CSpellService::Check(std::string_view text, std::size_t* offset, std::size_t* length) {
    if (!IsCString(text))
        return -1;
    return SpellCheckString(std::string(text).c_str(), offset, length);
}

std::vector<std::string> CSpellService::Guesses(std::string_view word) {
    if (!IsCString(word))
        return {};
    return SpellGuesses(std::string(word).c_str());
}

int CSpellService::Ignore(std::string_view word) {
    if (!IsCString(word))
        return -1;
    return SpellIgnore(std::string(word).c_str());
}
