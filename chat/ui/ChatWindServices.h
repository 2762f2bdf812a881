#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "chat/ui/CDisplay.h"

class CFontHandler;
class CRepeaterLoop;
class CTypingState;
class CWindowRegistry;
class IChatFilterQuery;
class IChatSettings;
class IEmoticons;
class IKeywordStyles;
class ISpellService;
class ITranslator;

// Everything the chat window needs at construction. Null services mean "none": nobody is
// filtered, no keyword styles, no emoticons, no spelling, built-in settings. Everything
// given must outlive the window.
struct CChatWindServices {
    // Shared with the participant module, which reads IAmTyping for each announced entry.
    CTypingState* typing = nullptr;
    IChatSettings* settings = nullptr;
    const IChatFilterQuery* filter = nullptr;
    const IKeywordStyles* keywordStyles = nullptr;
    const IEmoticons* emoticons = nullptr;
    ISpellService* spelling = nullptr;
    // The display and the input register with it, so the font command reaches both.
    CFontHandler* fontHandler = nullptr;
    // Opens an http, https or mailto link the user clicked (the desktop's open_url).
    CDisplay::LinkOpener openLink;
    // Where dialog 163 is built and which loop it turns; the program's own by default.
    const CWindowRegistry* dialogs = nullptr;
    CRepeaterLoop* repeaters = nullptr;
    // Spoken chat: called for each shown line while SPCH is on, `stopSpeech` otherwise.
    std::function<void(std::string_view name, std::string_view text)> speak;
    std::function<void()> stopSpeech;
    // Input translation (TRIN); none leaves the controls disabled.
    ITranslator* translator = nullptr;
};
