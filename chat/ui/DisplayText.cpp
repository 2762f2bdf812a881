/*
 * Converts between Mac Roman chat bytes and the panes' UTF-16 text, one unit per byte, mapping CR
 * to the paragraph separator and back. It also reads a text document back into bytes from a given
 * position, with inline pictures as 0xFE.
 */
#include "chat/ui/DisplayText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "foundation/MacRoman.h"

namespace {

constexpr char kCR = 0x0D;
constexpr char kPicture = static_cast<char>(0xFE);

char MacRomanOf(QChar character) {
    const char16_t unit = character.unicode();
    if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator || unit == u'\n' ||
        unit == u'\r')
        return kCR;
    if (unit == QChar::ObjectReplacementCharacter)
        return kPicture;
    uint8_t byte = '?';
    // A surrogate half has no Mac Roman form, so each half becomes its own '?'. A character
    // outside the BMP therefore gives two bytes, and the offsets still match the QString.
    if (character.isSurrogate() || !UnicodeToMacRoman(unit, byte))
        return '?';
    return static_cast<char>(byte);
}

}  // namespace

QString MacRomanToDisplay(std::string_view macRoman) {
    QString text;
    text.reserve(static_cast<qsizetype>(macRoman.size()));
    for (const char c : macRoman) {
        if (c == kCR) {
            text.append(QChar(QChar::ParagraphSeparator));
            continue;
        }
        text.append(QChar(static_cast<char16_t>(MacRomanToUnicode(static_cast<uint8_t>(c)))));
    }
    return text;
}

std::string QStringToMacRomanPositions(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        bytes.push_back(MacRomanOf(c));
    return bytes;
}

std::string DocumentToMacRoman(const QTextDocument& document, std::size_t from) {
    std::string bytes;
    // findBlock on a position past the end gives an invalid block and so an empty result.
    QTextBlock block = document.findBlock(static_cast<int>(from));
    if (!block.isValid())
        return bytes;
    for (; block.isValid(); block = block.next()) {
        const auto blockStart = static_cast<std::size_t>(block.position());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const auto fragmentStart = static_cast<std::size_t>(fragment.position());
            const QString text = fragment.text();
            // An image fragment yields one 0xFE per position, whatever its text holds.
            const bool picture = fragment.charFormat().isImageFormat();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (fragmentStart + static_cast<std::size_t>(i) < from)
                    continue;
                bytes.push_back(picture ? kPicture : MacRomanOf(text.at(i)));
            }
        }
        // The break after this block, except after the last one.
        const std::size_t breakAt = blockStart + static_cast<std::size_t>(block.length()) - 1;
        // block.length() counts the block's separator, so breakAt is the separator's position.
        // Example: blocks "ab" at 0 (length 3) and "c" at 3, read from 1, give "b", then a CR for
        // position 2, then "c".
        if (block.next().isValid() && breakAt >= from)
            bytes.push_back(kCR);
    }
    return bytes;
}

QColor ColourOf(const TextStyle& style) {
    return QColor::fromRgba64(style.red, style.green, style.blue);
}
