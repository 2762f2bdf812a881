#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The emoticon definition file: an XML property list whose top-level dictionary holds
// "SmileyList", an array of dictionaries with "ASCII" (array of strings, the codes),
// "Filename" (picture name without extension) and "SmileyName" (the help tag).

constexpr const char* kSmileyTableName = "SmileyTable";
constexpr const char* kSmileyTableExtension = "plist";
constexpr const char* kSmileyPictureExtension = "tiff";

// Codes are kept in 32 zero-padded bytes, so a usable code has 1 to 31 bytes.
constexpr std::size_t kMaxSmileyCode = 31;
// A definition file is small; anything larger is refused unread.
constexpr std::size_t kMaxSmileyTableBytes = 1 << 20;

// One emoticon as defined; texts are Mac Roman.
struct SmileyDefinition {
    std::vector<std::string> codes;  // in file order; the first is the one the selector types
    std::optional<std::string> fileName;
    std::string name;
};

// The emoticons of a definition file. An entry is skipped when it is not a dictionary, when
// a field has the wrong kind, or when its file name or one of its codes has no Mac Roman
// form; codes that are empty or longer than kMaxSmileyCode bytes are dropped, and an entry
// left without codes is skipped. Nothing when the file is not a property list whose
// top-level dictionary has "SmileyList" as an array.
std::optional<std::vector<SmileyDefinition>> ParseSmileyTable(const char* bytes,
                                                              std::size_t length);

// The same for a file; nothing when it cannot be read or is too large.
std::optional<std::vector<SmileyDefinition>> ReadSmileyTable(const std::string& path);
