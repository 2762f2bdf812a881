/*
 * Reads the sponsor configuration. ParseSponsorConfig cuts the text into lines and hands each one
 * to AddLine, which takes a key word and a value word and keeps the line only for the four known
 * keys. IsSafeBannerName checks banner names separately.
 */
#include "directory/SponsorConfig.h"

#include <strings.h>

namespace {

constexpr std::size_t kMaxLine = 1023;
constexpr std::size_t kMaxBannerName = 128;

// Ends a key or a value: white space, and any other control byte.
bool IsSpace(char c) {
    // Every byte up to and including space counts, so NUL, CR and LF also end a word.
    return uint8_t(c) <= ' ' || c == 0x7F;
}

bool IsPrinting(char c) {
    return uint8_t(c) > ' ' && c != 0x7F;
}

bool KeyIs(std::string_view key, const char* name) {
    // The length check stops a prefix such as "spon" from matching "sponsor" under strncasecmp.
    return key.size() == std::char_traits<char>::length(name) &&
           strncasecmp(key.data(), name, key.size()) == 0;
}

// The next white-space-delimited word of `line` from `at`.
std::string_view Word(std::string_view line, std::size_t& at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsSpace(line[at]))
        ++at;
    return line.substr(start, at - start);
}

void AddLine(std::string_view line, std::vector<sponsor_line_t>& lines) {
    std::size_t at = 0;
    const std::string_view key = Word(line, at);
    // A '#' as the key's first byte makes the line a comment even with no space after it, as in
    // "#sponsor x".
    if (key.empty() || key[0] == '#')
        return;
    const std::string_view value = Word(line, at);
    if (value.empty())
        return;
    sponsor_line_t parsed{sponsor_line_t::kSponsor, std::string(value)};
    if (KeyIs(key, "sponsor"))
        parsed.key = sponsor_line_t::kSponsor;
    else if (KeyIs(key, "image"))
        parsed.key = sponsor_line_t::kImage;
    else if (KeyIs(key, "refs"))
        parsed.key = sponsor_line_t::kRefs;
    else if (KeyIs(key, "adult"))
        parsed.key = sponsor_line_t::kAdult;
    else
        return;
    lines.push_back(std::move(parsed));
}

}  // namespace

std::vector<sponsor_line_t> ParseSponsorConfig(std::string_view text) {
    std::vector<sponsor_line_t> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // Non-printing characters between lines (blank lines, carriage returns) are skipped.
        while (at < text.size() && !IsPrinting(text[at]) && text[at] != ' ' && text[at] != '\t')
            ++at;
        const std::size_t start = at;
        // A line longer than 1023 bytes is cut and the rest is parsed as a new line; the skip loop
        // above then steps over the '\n'.
        while (at < text.size() && text[at] != '\n' && at - start < kMaxLine)
            ++at;
        AddLine(text.substr(start, at - start), lines);
    }
    return lines;
}

bool IsSafeBannerName(std::string_view name) {
    // The leading-'.' test rules out "." and ".."; '/' is not in the allowed set, so a name holds
    // no path separator.
    if (name.empty() || name.size() > kMaxBannerName || name[0] == '.')
        return false;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}
