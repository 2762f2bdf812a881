#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The byte-level rules of chat lines, kept apart from the widgets so they can be tested and
// fuzzed on their own. Texts are Mac Roman bytes.

// The most bytes of one message that are shown.
constexpr std::size_t kMaxChatTextLength = 65535;

// Cuts the text to kMaxChatTextLength bytes, keeps printing bytes and carriage returns,
// turns a line feed into a carriage return unless it follows one (CR LF is one break), and
// drops every other control byte.
std::string CleanChatText(const char* text, std::size_t length);

// White space and punctuation other than the underscore separate words.
bool IsSeparatorByte(unsigned char byte);

// One run of PrintStyled: a maximal run of separator bytes or of word bytes.
struct ChatRun {
    std::size_t start = 0;
    std::size_t length = 0;
    bool isWord = false;
};
std::vector<ChatRun> SplitChatRuns(std::string_view text);

// A link found in text: [start, end) byte offsets.
struct LinkRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The link that contains the "://" at `separator` (scheme letters before it, the address up
// to white space, a control byte, a quote or angle bracket, without trailing punctuation).
std::optional<LinkRange> FindLinkAt(std::string_view text, std::size_t separator);

// The link covering `offset`, written either as scheme "://" address or as "mailto:" address.
std::optional<LinkRange> FindLinkAround(std::string_view text, std::size_t offset);

// Only these schemes are ever opened: http, https and mailto (any letter case).
bool IsOpenableLink(std::string_view link);
