/*
 * Maps the chat window's language indices to the name passed to the script and the title shown to
 * the user, through one fixed table.
 */
#include "chat/translate/TranslateRequest.h"

namespace {

struct Language {
    const char* name;
    const char* title;
};

// The array index is the language index, and the array's size is kTranslateLanguageCount, so a new
// language needs both a new entry and a larger count.
constexpr Language kLanguages[kTranslateLanguageCount] = {
    {"english", "English"},   {"french", "French"},   {"spanish", "Spanish"},
    {"german", "German"},     {"italian", "Italian"}, {"portuguese", "Portuguese"},
    {"japanese", "Japanese"},
};

}  // namespace

const char* TranslateLanguageName(int language) {
    if (language < 0 || language >= kTranslateLanguageCount)
        return nullptr;
    return kLanguages[language].name;
}

const char* TranslateLanguageTitle(int language) {
    if (language < 0 || language >= kTranslateLanguageCount)
        return nullptr;
    return kLanguages[language].title;
}
