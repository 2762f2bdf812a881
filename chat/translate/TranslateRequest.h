#pragma once

#include <optional>
#include <string>

// The chat window's languages, by zero-based index (popup item - 1).
constexpr int kTranslateLanguageCount = 7;

// The name the translator takes for a language ("english" ...), or null out of range.
const char* TranslateLanguageName(int language);
// The name shown to the user ("English" ...), or null out of range.
const char* TranslateLanguageTitle(int language);

// How one translator run ended.
enum class TranslateOutcome {
    kTranslated,    // the text is the translation
    kUntranslated,  // the translator printed nothing or failed: the text is the original
    kUnsupported,   // the translator cannot serve one of the languages: the original
    kTimedOut,      // the translator did not finish in time and was killed: the original
    kMissing,       // no translator to run: the original
};

// One line on its way through a translator. Texts are Mac Roman.
struct translate_request_t {
    int source = 0;
    int destination = 0;
    std::string name;                   // sender, may be empty
    std::optional<std::string> target;  // private addressee, none for public
    std::string text;
    std::string translated;  // filled by the translator
    TranslateOutcome outcome = TranslateOutcome::kUntranslated;
};
