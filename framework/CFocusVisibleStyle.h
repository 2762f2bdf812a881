#pragma once

#include <QProxyStyle>

// The program's style over the desktop's: the keyboard focus is always drawn. The base style
// draws a focused push button like a default one (so the default button looks the same with
// and without focus) and shows other focus marks only after a Tab; here a focused button
// gets a ring inside its frame, and the focus frame of other controls is always drawn.
// Main thread only.
class CFocusVisibleStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
