/*
 * Parses an XML property list of emoticons into definitions. ReadSmileyTable reads the file under
 * a size cap and hands the bytes to ParseSmileyTable. That function needs a root dictionary
 * holding a "SmileyList" array, keeps each entry that ReadEntry accepts and skips the rest without
 * error. Each text is converted from UTF-8 to Mac Roman: file names and codes must convert
 * exactly, while names may lose characters to '?'. A whole table fails only on an unreadable or
 * oversized file, bad input size, unparsable XML or the wrong root shape.
 */
#include "chat/emoticons/SmileyTableFile.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "foundation/MacRoman.h"

namespace {

struct PlistFree {
    // Freeing the root frees the whole tree, so nodes looked up inside it are never freed on their
    // own.
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The Mac Roman form of a UTF-8 text; nothing when a character has none (the round trip
// must give back the very same text, so no character was replaced by '?').
std::optional<std::string> StrictMacRoman(const std::string& utf8) {
    // A character with no Mac Roman form converts to '?', so the round trip no longer matches and
    // the text is refused.
    std::string macRoman = Utf8ToMacRoman(utf8);
    if (MacRomanToUtf8(macRoman) != utf8)
        return std::nullopt;
    return macRoman;
}

// The text of a string node. One holding a NUL is refused: no code or name has one (and
// libplist's copying accessor asserts on it).
std::optional<std::string> StringValue(plist_t node) {
    if (plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    // The length reported by libplist is used instead of a terminator, which is what lets the NUL
    // check below see embedded NULs.
    const char* value = plist_get_string_ptr(node, &length);
    if (!value)
        return std::nullopt;
    std::string text(value, static_cast<std::size_t>(length));
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    return text;
}

enum class Field { kAbsent, kWrongKind, kPresent };

// A string field of an entry, converted to Mac Roman; `strict` says whether a character
// without a Mac Roman form makes the field unusable (otherwise it becomes '?').
Field ReadString(plist_t entry, const char* key, bool strict, std::string* out, bool* convertible) {
    plist_t node = plist_dict_get_item(entry, key);
    if (!node)
        return Field::kAbsent;
    std::optional<std::string> utf8 = StringValue(node);
    if (!utf8)
        return Field::kWrongKind;
    std::optional<std::string> macRoman = StrictMacRoman(*utf8);
    *convertible = macRoman.has_value();
    *out = macRoman ? *macRoman : (strict ? std::string() : Utf8ToMacRoman(*utf8));
    return Field::kPresent;
}

std::optional<SmileyDefinition> ReadEntry(plist_t entry) {
    if (plist_get_node_type(entry) != PLIST_DICT)
        return std::nullopt;
    SmileyDefinition definition;
    bool convertible = true;
    std::string fileName;
    // A missing Filename gives an emoticon without a picture; a Filename that is not a string or
    // has no exact Mac Roman form rejects the whole entry.
    switch (ReadString(entry, "Filename", true, &fileName, &convertible)) {
        case Field::kWrongKind:
            return std::nullopt;
        case Field::kPresent:
            if (!convertible)
                return std::nullopt;
            definition.fileName = fileName;
            break;
        case Field::kAbsent:
            break;
    }
    // A missing SmileyName leaves the name empty; only a name that is not a string rejects the
    // entry.
    if (ReadString(entry, "SmileyName", false, &definition.name, &convertible) == Field::kWrongKind)
        return std::nullopt;

    plist_t codes = plist_dict_get_item(entry, "ASCII");
    if (!codes || plist_get_node_type(codes) != PLIST_ARRAY)
        return std::nullopt;
    uint32_t count = plist_array_get_size(codes);
    // Any code that is not a string or has no exact Mac Roman form rejects the whole entry, while
    // empty or overlong codes are only skipped: ["", ":)"] keeps ":)", but [""] alone leaves no
    // codes and the entry is dropped.
    for (uint32_t i = 0; i < count; i++) {
        std::optional<std::string> utf8 = StringValue(plist_array_get_item(codes, i));
        if (!utf8)
            return std::nullopt;
        std::optional<std::string> code = StrictMacRoman(*utf8);
        if (!code)
            return std::nullopt;
        // The limit counts Mac Roman bytes, one per character.
        if (code->empty() || code->size() > kMaxSmileyCode)
            continue;
        definition.codes.push_back(*code);
    }
    if (definition.codes.empty())
        return std::nullopt;
    return definition;
}

}  // namespace

std::optional<std::vector<SmileyDefinition>> ParseSmileyTable(const char* bytes,
                                                              std::size_t length) {
    // Null, empty or oversized input is refused before libplist sees it.
    if (!bytes || length == 0 || length > kMaxSmileyTableBytes)
        return std::nullopt;
    plist_t parsed = nullptr;
    // The result code is ignored: failure shows as parsed staying null, and root owns the tree
    // from here on every return path.
    plist_from_xml(bytes, static_cast<uint32_t>(length), &parsed);
    PlistPtr root(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return std::nullopt;
    plist_t list = plist_dict_get_item(parsed, "SmileyList");
    if (!list || plist_get_node_type(list) != PLIST_ARRAY)
        return std::nullopt;
    std::vector<SmileyDefinition> definitions;
    uint32_t count = plist_array_get_size(list);
    for (uint32_t i = 0; i < count; i++) {
        std::optional<SmileyDefinition> definition = ReadEntry(plist_array_get_item(list, i));
        if (definition)
            definitions.push_back(std::move(*definition));
    }
    return definitions;
}

std::optional<std::vector<SmileyDefinition>> ReadSmileyTable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[16384];
    // The last, partial chunk makes read fail but still sets gcount, so it is appended; the loop
    // stops once nothing was read. The cap is checked per chunk, so an oversized file stops early,
    // and ParseSmileyTable checks the exact size again.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (bytes.size() > kMaxSmileyTableBytes)
            return std::nullopt;
    }
    return ParseSmileyTable(bytes.data(), bytes.size());
}
