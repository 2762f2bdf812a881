/*
 * Draws the squelch threshold as a red pointer and maps between value and height. PointerY puts 0
 * near the bottom and 100 near the top, and ValueAt inverts that for drags. The mouse moves the
 * value only when a press began on the pointer.
 */
#include "audio/ui/CSquelchControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

CSquelchControl::CSquelchControl(QWidget* parent) : QAbstractSlider(parent) {
    setOrientation(Qt::Vertical);
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(10);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(60);
    setFixedWidth(12);
}

int CSquelchControl::PointerY() const {
    const int bottom = height();
    // A 4 px margin keeps the 9 px pointer inside the widget: at height 120, value 100 gives y 4
    // and value 0 gives y 116.
    return bottom - 4 - (height() - 9) * value() / 100;
}

QRect CSquelchControl::PointerRect() const {
    const int y = PointerY();
    return QRect(0, y - 4, width(), 9);
}

int CSquelchControl::ValueAt(int y) const {
    // A height of 9 or less leaves no travel and would divide by zero or a negative, so the
    // current value is kept.
    if (height() <= 9)
        return value();
    // Points beyond the ends clamp to 0 or 100.
    return std::clamp((height() - y - 4) * 100 / (height() - 9), 0, 100);
}

void CSquelchControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int y = PointerY();
    // A triangle pointing left, its tip on the centre line.
    const QPoint points[] = {QPoint(0, y), QPoint(width() - 1, y - 4), QPoint(width() - 1, y + 4)};
    painter.setPen(Qt::red);
    painter.setBrush(Qt::red);
    painter.drawPolygon(points, 3);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CSquelchControl::mousePressEvent(QMouseEvent* event) {
    // Only the pointer itself is grabbed.
    fTracking = PointerRect().contains(event->position().toPoint());
    // Slider-down lets QAbstractSlider report the drag as pressed and released.
    if (fTracking)
        setSliderDown(true);
}

void CSquelchControl::mouseMoveEvent(QMouseEvent* event) {
    if (fTracking)
        setValue(ValueAt(event->position().toPoint().y()));
}

void CSquelchControl::mouseReleaseEvent(QMouseEvent*) {
    if (fTracking)
        setSliderDown(false);
    fTracking = false;
}
