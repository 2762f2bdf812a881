#pragma once

#include <QAbstractSlider>

// The squelch threshold, 0..100, drawn as a red triangular pointer beside the microphone
// meter: dragging the pointer sets it, and so do the arrow keys. Being a slider, it tells
// assistive technology its value. Main thread only.
class CSquelchControl : public QAbstractSlider {
    Q_OBJECT

public:
    explicit CSquelchControl(QWidget* parent = nullptr);

    void SetValue(int value) { setValue(value); }
    // The centre line of the pointer for the current value.
    int PointerY() const;
    QRect PointerRect() const;

    QSize sizeHint() const override { return {12, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int ValueAt(int y) const;
    bool fTracking = false;
};
