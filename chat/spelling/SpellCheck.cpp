/*
 * Provides the program-wide C-string spelling functions over one CSpellModule, loaded on demand
 * from the path SpellModulePath gives. Each function calls InitSpellCheck first, and its static
 * result means only the first call loads.
 */
#include "chat/spelling/SpellCheck.h"

#include <cstdlib>

#include "chat/spelling/CSpellModule.h"
#include "foundation/Bundle.h"

namespace {

// The program's one module, loaded by the first InitSpellCheck.
CSpellModule& Module() {
    static CSpellModule module;
    return module;
}

}  // namespace

std::string SpellModulePath() {
    // When set, the variable replaces the bundled helper. An empty value leaves the module
    // missing, because Load refuses an empty path.
    const char* overridePath = getenv("ZORVI_SPELL_MODULE");
    if (overridePath)
        return overridePath;
    std::string path;
    // An unresolved helper path yields an empty string, which Load treats as missing.
    if (GetFSpFromApp("Contents:Helpers:" ZORVI_SPELL_MODULE_FILE, &path) != 0)
        return {};
    return path;
}

int InitSpellCheck() {
    // The static is initialised once, even across threads, so a failed load is never retried.
    static const int status = Module().Load(SpellModulePath());
    return status == CSpellModule::kReady ? 0 : -1;
}

int SpellCheckString(const char* text, std::size_t* offset, std::size_t* length) {
    if (InitSpellCheck() != 0 || !text)
        return -1;
    return Module().Check(text, offset, length);
}

std::vector<std::string> SpellGuesses(const char* word) {
    if (InitSpellCheck() != 0 || !word)
        return {};
    return Module().Guesses(word);
}

int SpellIgnore(const char* word) {
    if (InitSpellCheck() != 0 || !word)
        return -1;
    return Module().Ignore(word);
}
