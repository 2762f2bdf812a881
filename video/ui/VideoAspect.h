#pragma once

class QContextMenuEvent;
class QEvent;
class QPoint;
class QWidget;

// The picture area's height for a width: the 4:3 every video window keeps.
inline int VideoHeightFor(int width) {
    return width * 3 / 4;
}

// Resizes `window` so that `pane` keeps a 4:3 area no wider than the screen. `resizing` guards
// against the resize events this causes; a hidden window is left alone.
void KeepVideoAspect(QWidget& window, const QWidget& pane, bool& resizing);

// Where a window's menu opens: at the mouse, or over the pane's centre for the menu key.
QPoint VideoMenuPoint(const QContextMenuEvent& event, const QWidget& pane);

// A Ctrl+click, which opens the menu as a right click does.
bool IsMenuClick(const QEvent& event);
