#pragma once

#include <QFont>
#include <QLabel>
#include <string_view>

#include "chat/core/TextStyle.h"

// A caption drawn with a whole text style: font family, size, face and colour. Its text is
// Mac Roman, shown as plain text. It can fit its height to the font (ascent + descent +
// leading).
class CColorCaption : public QLabel {
    Q_OBJECT

public:
    explicit CColorCaption(QWidget* parent = nullptr);

    void SetCaption(std::string_view macRoman);
    // Font number 0 keeps the caption's own font family.
    void SetTextStyle(const TextStyle& style);
    const TextStyle& GetTextStyle() const { return fStyle; }

    // While on, the height follows the font.
    void SetAdaptHeight(bool adapt);
    void AdaptHeight();

    // The font and colour a style asks for, on top of `base`.
    static QFont FontOf(const TextStyle& style, const QFont& base);
    static QColor ColourOf(const TextStyle& style);

private:
    QFont fBaseFont;
    TextStyle fStyle;
    bool fAdapt = false;
};
