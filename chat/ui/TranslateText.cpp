/*
 * Fills the language popups in index order and turns a translation outcome into the notice shown
 * to the user.
 */
#include "chat/ui/TranslateText.h"

#include <QComboBox>

void FillTranslateLanguages(QComboBox* popup) {
    for (int language = 0; language < kTranslateLanguageCount; ++language)
        popup->addItem(QString::fromLatin1(TranslateLanguageTitle(language)));
}

std::string TranslateNotice(const translate_request_t& request) {
    const char* from = TranslateLanguageTitle(request.source);
    const char* to = TranslateLanguageTitle(request.destination);
    switch (request.outcome) {
        case TranslateOutcome::kUnsupported:
            // A language without a title shows as "?" in the notice.
            return std::string("Translation from ") + (from ? from : "?") + " to " +
                   (to ? to : "?") + " is not available here: those lines stay untranslated.";
        case TranslateOutcome::kTimedOut:
            return "The translator did not answer in time: the line stays untranslated.";
        case TranslateOutcome::kMissing:
            return "The translator is not installed: lines stay untranslated.";
        case TranslateOutcome::kTranslated:
        // Translated and untranslated outcomes fall through to an empty string, which Notice
        // treats as nothing to say.
        case TranslateOutcome::kUntranslated:
            break;
    }
    return {};
}
