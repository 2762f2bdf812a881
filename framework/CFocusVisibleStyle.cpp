/*
 * Adds focus drawing over the base style. After the base draws a push button that has focus, a
 * dotted ring in the highlight color is painted inside it. Focus-frame primitives are drawn as if
 * the focus came from the keyboard. Every other element goes to QProxyStyle unchanged.
 */
#include "framework/CFocusVisibleStyle.h"

#include <QPainter>
#include <QPen>
#include <QStyleOption>

namespace {
// Pixels between the button's rectangle and the ring on each side.
constexpr int kRingInset = 3;
}  // namespace

void CFocusVisibleStyle::drawControl(ControlElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    // Saving and restoring keeps the pen, brush and antialiasing from carrying over into later
    // drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen ring(option->palette.color(QPalette::Highlight), 1.5, Qt::DotLine);
    painter->setPen(ring);
    painter->setBrush(Qt::NoBrush);
    // Example: an 80×30 button at the origin gets a ring from (3,3) to (77,27), with corners of
    // radius 2.
    painter->drawRoundedRect(
        QRectF(option->rect).adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset), 2, 2);
    painter->restore();
}

void CFocusVisibleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const {
    // Other primitives, and focus frames already marked as keyboard-caused, go straight to the
    // base style.
    if (element != PE_FrameFocusRect || (option->state & State_KeyboardFocusChange)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Focus reached by the mouse or set by the program is focus all the same.
    if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
        // A copy is changed, so the caller's option stays as it was.
        QStyleOptionFocusRect always = *focus;
        always.state |= State_KeyboardFocusChange;
        QProxyStyle::drawPrimitive(element, &always, painter, widget);
        return;
    }
    // An option that is not a focus-rect option is drawn unchanged.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
