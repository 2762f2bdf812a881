/*
 * Turns a TextStyle into a QFont and a QColor and applies them to a plain-text label. Each style's
 * font is built again from the font captured at construction. So a style with size 0 or an unknown
 * family falls back to that base, not to the previous style's font. While height adaptation is on,
 * every style change refits the label's height to the new font.
 */
#include "chat/dialogs/CColorCaption.h"

#include <QFontMetrics>
#include <QPalette>
#include <QRgba64>

#include "chat/core/FontFamilies.h"
#include "framework/MacRomanText.h"

CColorCaption::CColorCaption(QWidget* parent) : QLabel(parent), fBaseFont(font()) {
    setTextFormat(Qt::PlainText);
}

void CColorCaption::SetCaption(std::string_view macRoman) {
    setText(MacRomanToQString(macRoman));
}

// An empty family name leaves base's family, and a size of 0 or less leaves its point size. Each
// face bit is set or cleared explicitly, never inherited from base.
QFont CColorCaption::FontOf(const TextStyle& style, const QFont& base) {
    QFont made = base;
    const char* family = FontFamilyName(style.font);
    if (family[0] != '\0')
        made.setFamily(QString::fromLatin1(family));
    if (style.size > 0)
        made.setPointSize(style.size);
    made.setBold(style.face & kFaceBold);
    made.setItalic(style.face & kFaceItalic);
    made.setUnderline(style.face & kFaceUnderline);
    return made;
}

QColor CColorCaption::ColourOf(const TextStyle& style) {
    // The three components are used as 16-bit values; alpha is always fully opaque.
    return QColor::fromRgba64(QRgba64::fromRgba64(style.red, style.green, style.blue, 0xFFFF));
}

void CColorCaption::SetTextStyle(const TextStyle& style) {
    fStyle = style;
    // Built from fBaseFont rather than font(), so the size or face of an earlier style does not
    // carry into this one.
    setFont(FontOf(style, fBaseFont));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ColourOf(style));
    setPalette(colours);
    if (fAdapt)
        AdaptHeight();
}

void CColorCaption::SetAdaptHeight(bool adapt) {
    fAdapt = adapt;
    if (fAdapt)
        AdaptHeight();
}

void CColorCaption::AdaptHeight() {
    const QFontMetrics metrics(font());
    setFixedHeight(metrics.ascent() + metrics.descent() + metrics.leading());
}
