/*
 * Fixes a wrapping label's width to its longest line plus one average character, clamped between
 * the two character counts, then sets the minimum height it needs at that width.
 */
#include "framework/TextFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

void FitWrappedLabel(QLabel* label, int widestCharacters, int narrowestCharacters) {
    label->setWordWrap(true);
    const QFontMetrics metrics(label->font());
    const QMargins margins = label->contentsMargins();
    // Margins are added after clamping, so the character limits bound the text alone.
    const int frame = margins.left() + margins.right() + 2 * label->margin();
    int natural = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    const int widest = metrics.averageCharWidth() * widestCharacters;
    const int narrowest = metrics.averageCharWidth() * narrowestCharacters;
    // One extra character of room: wrapping decides on whole words and rounds.
    const int width = std::clamp(natural + metrics.averageCharWidth(), narrowest, widest) + frame;
    label->setMinimumWidth(0);
    label->setFixedWidth(width);
    // heightForWidth may return -1, which is held at zero.
    label->setMinimumHeight(std::max(label->heightForWidth(width), 0));
}
