#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/core/TextStyle.h"

class QPainter;
class QRect;

// The narrow services the chat panes ask for. Chat texts and names are Mac Roman bytes
// everywhere behind these interfaces; only the panes convert them for display.

// Whose chat is silenced.
class IChatFilterQuery {
public:
    virtual ~IChatFilterQuery() = default;
    virtual bool IsFiltered(std::string_view name) const = 0;
};

// The user's keyword styles: true with the word's style when it has one.
class IKeywordStyles {
public:
    virtual ~IKeywordStyles() = default;
    virtual bool GetStyle(std::string_view word, TextStyle* style) const = 0;
};

// Emoticon codes and their pictures.
class IEmoticons {
public:
    virtual ~IEmoticons() = default;
    // True when a code of an emoticon with a picture starts at `text`; then `codeLength`
    // is the length of the matched code and `entry` identifies the emoticon.
    virtual bool GetEmoticon(const char* text, std::size_t length, std::size_t* codeLength,
                             int* entry) const = 0;
    // Draws the entry's picture scaled into `rect` (nothing without a picture).
    virtual void DrawEmoticon(QPainter& painter, const QRect& rect, int entry) const = 0;
};

// The spelling checker. Offsets and lengths are bytes of the 8-bit text.
class ISpellService {
public:
    virtual ~ISpellService() = default;
    // -1 without a checker or when the text cannot be converted; otherwise 0 with the first
    // misspelt word (length 0 when there is none).
    virtual int Check(std::string_view text, std::size_t* offset, std::size_t* length) = 0;
    virtual std::vector<std::string> Guesses(std::string_view word) = 0;
    virtual int Ignore(std::string_view word) = 0;
};

// What the chat input needs from the session and the roster (the main window supplies it).
class IChatHost {
public:
    virtual ~IChatHost() = default;
    virtual bool HasSession() const = 0;
    // The first participant, in roster order, whose name begins with `prefix`.
    virtual std::optional<std::string> CompleteName(std::string_view prefix) const = 0;
    virtual bool KnowsParticipant(std::string_view name) const = 0;
    // The current private target; none is public chat.
    virtual std::optional<std::string> ChatTarget() const = 0;
    virtual void SetChatTarget(std::optional<std::string_view> name) = 0;
    // Hands one line to the session (which shows and logs it after sending); dropped
    // without a session.
    virtual void SendChat(std::optional<std::string_view> target, std::string_view text) = 0;
    virtual std::string OwnNickname() const = 0;
};
