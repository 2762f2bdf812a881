/*
 * Converts between Mac Roman bytes and QString one character at a time, using the
 * MacRomanToUnicode and UnicodeToMacRoman tables. The length-prefixed form sits on top: its first
 * byte gives the text's length, and text written into it is cut to 255 bytes.
 */
#include "framework/MacRomanText.h"

#include <QList>
#include <algorithm>
#include <cstring>

#include "foundation/MacRoman.h"

QString MacRomanToQString(std::string_view macRoman) {
    QString text;
    text.reserve(qsizetype(macRoman.size()));
    // Every Mac Roman character lies in the Basic Multilingual Plane: one UTF-16 unit each.
    for (char byte : macRoman)
        text += QChar(char16_t(MacRomanToUnicode(uint8_t(byte))));
    return text;
}

std::string QStringToMacRoman(const QString& text) {
    std::string out;
    // toUcs4 yields whole code points, so a character outside the Basic Multilingual Plane arrives
    // as one value and not as two surrogates.
    const QList<uint> codePoints = text.normalized(QString::NormalizationForm_C).toUcs4();
    out.reserve(size_t(codePoints.size()));
    for (uint codePoint : codePoints) {
        uint8_t byte;
        UnicodeToMacRoman(char32_t(codePoint), byte);
        out += char(byte);
    }
    return out;
}

QString PStringToQString(const unsigned char* pstring) {
    // A null pointer gives an empty string.
    if (!pstring)
        return {};
    return MacRomanToQString(
        std::string_view(reinterpret_cast<const char*>(pstring + 1), pstring[0]));
}

void QStringToPString(const QString& text, unsigned char* pstring) {
    const std::string bytes = QStringToMacRoman(text);
    // Each Mac Roman character is one byte, so cutting at 255 bytes never splits a character.
    const size_t length = std::min<size_t>(bytes.size(), 255);
    pstring[0] = uint8_t(length);
    std::memcpy(pstring + 1, bytes.data(), length);
}
