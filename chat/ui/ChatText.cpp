/*
 * Byte-level helpers for Mac Roman chat lines: a cleaner that bounds the length and normalises
 * line breaks, a word and separator splitter, and link finders. FindLinkAround uses FindLinkAt to
 * look for a scheme link whose "://" lies in the word around an offset. Failing that, it walks
 * back for a "mailto:" prefix. Both kinds of address end where AddressEnd says.
 */
#include "chat/ui/ChatText.h"

#include <algorithm>
#include <cctype>

#include "chat/core/ChatBytes.h"

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeByte(unsigned char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Where an address stops: white space, control bytes, quotes and angle brackets.
bool EndsLink(unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>';
}

// Punctuation that closes a sentence rather than the address.
bool IsTrailingPunctuation(unsigned char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' ||
           c == ']' || c == '}';
}

std::size_t AddressEnd(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && !EndsLink(static_cast<unsigned char>(text[end])))
        ++end;
    while (end > from && IsTrailingPunctuation(static_cast<unsigned char>(text[end - 1])))
        --end;
    return end;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text side is lowered, so the prefix must be written in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

std::optional<LinkRange> FindMailtoAround(std::string_view text, std::size_t offset) {
    constexpr std::string_view kMailto = "mailto:";
    // Starting one past offset makes the offset itself the first position tested. The walk back
    // ends at the first byte that would end an address.
    std::size_t start = offset + 1;
    while (start > 0) {
        --start;
        if (EndsLink(static_cast<unsigned char>(text[start])))
            return std::nullopt;
        if (!StartsWithNoCase(text.substr(start), kMailto))
            continue;
        // A letter, digit or scheme sign just before it means this "mailto:" is the tail of a
        // longer scheme, so the search goes on further back.
        if (start > 0 && IsSchemeByte(static_cast<unsigned char>(text[start - 1])))
            continue;
        const std::size_t end = AddressEnd(text, start + kMailto.size());
        // Fails when nothing follows the prefix or when the address ends before reaching offset.
        if (end <= start + kMailto.size() || offset >= end)
            return std::nullopt;
        return LinkRange{start, end};
    }
    return std::nullopt;
}

}  // namespace

std::string CleanChatText(const char* text, std::size_t length) {
    length = std::min(length, kMaxChatTextLength);
    std::string clean;
    clean.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == kLF) {
            // Example: "a\r\nb\nc" becomes a CR b CR c. The LF after a CR is dropped and the lone
            // LF becomes a CR. The test reads the input bytes, not the cleaned ones.
            if (i == 0 || static_cast<unsigned char>(text[i - 1]) != kCR)
                clean.push_back(static_cast<char>(kCR));
            continue;
        }
        if (byte == kCR || IsPrintingByte(byte))
            clean.push_back(static_cast<char>(byte));
    }
    return clean;
}

bool IsSeparatorByte(unsigned char byte) {
    // The underscore is ASCII punctuation but counts as part of a word.
    if (byte == '_')
        return false;
    if (byte < 0x80)
        return std::isspace(byte) || std::ispunct(byte) || byte < 0x20 || byte == 0x7F;
    // Mac Roman's non-breaking space, quotes and dashes.
    switch (byte) {
        case 0xCA:  // non-breaking space
        case 0xC7:  // «
        case 0xC8:  // »
        case 0xC9:  // …
        case 0xD0:  // –
        case 0xD1:  // —
        case 0xD2:  // “
        case 0xD3:  // ”
        case 0xD4:  // ‘
        case 0xD5:  // ’
        case 0xC0:  // ¿
        case 0xC1:  // ¡
            return true;
        default:
            return false;
    }
}

std::vector<ChatRun> SplitChatRuns(std::string_view text) {
    std::vector<ChatRun> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool isWord = !IsSeparatorByte(static_cast<unsigned char>(text[i]));
        const std::size_t start = i;
        // Example: "hi, you" gives the runs {0,2,word}, {2,2,separator} and {4,3,word}.
        while (i < text.size() && !IsSeparatorByte(static_cast<unsigned char>(text[i])) == isWord)
            ++i;
        runs.push_back({start, i - start, isWord});
    }
    return runs;
}

std::optional<LinkRange> FindLinkAt(std::string_view text, std::size_t separator) {
    if (separator + 3 > text.size() || text.substr(separator, 3) != "://")
        return std::nullopt;
    std::size_t start = separator;
    while (start > 0 && IsSchemeByte(static_cast<unsigned char>(text[start - 1])))
        --start;
    // A scheme begins with a letter.
    while (start < separator && !IsAsciiLetter(static_cast<unsigned char>(text[start])))
        ++start;
    if (start == separator)
        return std::nullopt;
    const std::size_t end = AddressEnd(text, separator + 3);
    if (end <= separator + 3)
        return std::nullopt;
    return LinkRange{start, end};
}

std::optional<LinkRange> FindLinkAround(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return std::nullopt;
    // The "://" of a link covering the offset lies within the word around it.
    std::size_t wordStart = offset;
    while (wordStart > 0 && !EndsLink(static_cast<unsigned char>(text[wordStart - 1])))
        --wordStart;
    std::size_t wordEnd = offset;
    while (wordEnd < text.size() && !EndsLink(static_cast<unsigned char>(text[wordEnd])))
        ++wordEnd;
    const std::string_view word = text.substr(0, wordEnd);
    // Searching the text up to wordEnd, from wordStart on, keeps each "://" found fully inside the
    // word. A candidate is returned only if its link covers offset.
    for (std::size_t p = word.find("://", wordStart); p != std::string_view::npos;
         p = word.find("://", p + 1)) {
        auto link = FindLinkAt(text, p);
        if (link && link->start <= offset && offset < link->end)
            return link;
    }
    // Only reached when no scheme link covers offset.
    return FindMailtoAround(text, offset);
}

bool IsOpenableLink(std::string_view link) {
    return StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://") ||
           StartsWithNoCase(link, "mailto:");
}
