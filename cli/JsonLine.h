#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Builds one JSON object for the event stream, one field at a time. Texts from the wire are
// Mac Roman and are converted to UTF-8 here, at the output boundary.
class JsonLine {
public:
    explicit JsonLine(std::string_view event);

    JsonLine& Text(std::string_view key, std::string_view utf8);
    JsonLine& MacText(std::string_view key, std::string_view macRoman);
    JsonLine& Number(std::string_view key, double value);
    JsonLine& Integer(std::string_view key, int64_t value);
    JsonLine& Bool(std::string_view key, bool value);
    JsonLine& Null(std::string_view key);
    // `json` as it stands: an array or object the caller built.
    JsonLine& Raw(std::string_view key, std::string_view json);

    std::string Finish() const { return fText + "}"; }

private:
    void Key(std::string_view key);

    std::string fText;
};

// A JSON string literal (with quotes) for UTF-8 text.
std::string JsonQuote(std::string_view utf8);
