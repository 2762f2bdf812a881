/*
 * Helpers the video windows share: one keeps a 4:3 picture area by resizing the whole window, and
 * the others decide when and where a window's menu opens.
 */
#include "video/ui/VideoAspect.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

void KeepVideoAspect(QWidget& window, const QWidget& pane, bool& resizing) {
    if (resizing || !window.isVisible())
        return;
    int width = pane.width();
    // The pane's width is capped at the screen's available width.
    if (const QScreen* screen = window.screen())
        width = std::min(width, screen->availableGeometry().width());
    const int wanted = VideoHeightFor(width);
    // A height within one pixel of 4:3 at an unchanged width is left alone, so rounding can't
    // cause repeated resizes; for example, width 161 wants 120.
    if (std::abs(pane.height() - wanted) <= 1 && width == pane.width())
        return;
    resizing = true;
    // The window changes only by the pane's difference, so the borders and controls around the
    // pane keep their size.
    window.resize(window.width() - pane.width() + width, window.height() - pane.height() + wanted);
    resizing = false;
}

QPoint VideoMenuPoint(const QContextMenuEvent& event, const QWidget& pane) {
    return event.reason() == QContextMenuEvent::Keyboard ? pane.mapToGlobal(pane.rect().center())
                                                         : event.globalPos();
}

bool IsMenuClick(const QEvent& event) {
    if (event.type() != QEvent::MouseButtonPress)
        return false;
    const auto& press = static_cast<const QMouseEvent&>(event);
    return press.button() == Qt::LeftButton && (press.modifiers() & Qt::ControlModifier);
}
