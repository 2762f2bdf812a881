/*
 * Builds one JSON object as text. The constructor opens it with the event field. Each typed setter
 * adds a comma, the quoted key and a value, and returns the line itself so calls chain. Finish
 * returns a closed copy. Fields appear in call order, and repeated keys are not checked.
 */
#include "cli/JsonLine.h"

#include <cmath>
#include <cstdio>

#include "foundation/MacRoman.h"

std::string JsonQuote(std::string_view utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

// The object always starts with the event field, so Key can put a comma before every later key.
JsonLine::JsonLine(std::string_view event) : fText("{\"event\":" + JsonQuote(event)) {}

void JsonLine::Key(std::string_view key) {
    fText += "," + JsonQuote(key) + ":";
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view utf8) {
    Key(key);
    fText += JsonQuote(utf8);
    return *this;
}

// Wire text is converted to UTF-8 first and then quoted like any other text.
JsonLine& JsonLine::MacText(std::string_view key, std::string_view macRoman) {
    return Text(key, MacRomanToUtf8(macRoman));
}

JsonLine& JsonLine::Number(std::string_view key, double value) {
    Key(key);
    // JSON has no literal for NaN or infinity, so such values are written as null.
    if (!std::isfinite(value)) {
        fText += "null";
        return *this;
    }
    char text[64];
    // The value is always printed with three decimals, so 2.5 is written as 2.500.
    std::snprintf(text, sizeof text, "%.3f", value);
    fText += text;
    return *this;
}

JsonLine& JsonLine::Integer(std::string_view key, int64_t value) {
    Key(key);
    fText += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::Bool(std::string_view key, bool value) {
    Key(key);
    fText += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
    Key(key);
    fText += "null";
    return *this;
}

// The value is appended unchecked, so a malformed fragment makes the whole line invalid JSON.
JsonLine& JsonLine::Raw(std::string_view key, std::string_view json) {
    Key(key);
    fText += json;
    return *this;
}
