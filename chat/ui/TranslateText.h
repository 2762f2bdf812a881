#pragma once

#include <string>

#include "chat/translate/TranslateRequest.h"

class QComboBox;

// The language popups of the chat and translation windows, in language order.
void FillTranslateLanguages(QComboBox* popup);

// What the user is told when a line stays untranslated (Mac Roman), or empty when it was
// translated or nothing needs saying.
std::string TranslateNotice(const translate_request_t& request);
