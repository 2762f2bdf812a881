#pragma once

#include <QColor>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "chat/core/TextStyle.h"

class QTextDocument;

// Mac Roman bytes and the panes' Unicode text, one character per byte both ways, so offsets
// in the bytes and in the pane stay equal. A carriage return is a line break.

QString MacRomanToDisplay(std::string_view macRoman);
// Characters Mac Roman cannot hold become '?'; line and paragraph breaks become CR.
std::string QStringToMacRomanPositions(const QString& text);
// The document's text from `from` on: a CR per block break and 0xFE per inline picture.
std::string DocumentToMacRoman(const QTextDocument& document, std::size_t from);

// A style's 16-bit channels as a colour.
QColor ColourOf(const TextStyle& style);
