#pragma once

#include <QColor>
#include <QWidget>
#include <array>

// A level meter of 20 segments stacked from the bottom: segment i lights when the level is at
// least -3.0103 x (14 - i) dB (-42.1 dB for the lowest, 0 dB for segment 14), green below
// segment 14 and red from it, white when dark. Assistive technology reads the level in dB.
// Main thread only.
class CVUMeter : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSegments = 20;

    explicit CVUMeter(QWidget* parent = nullptr);

    // `power` is an RMS level, 1.0 at full scale.
    void SetLevel(float power);
    double GetLevelDb() const { return fLevelDb; }
    bool IsLit(int segment) const { return fLit[size_t(segment)]; }
    static double Threshold(int segment);
    // The segment's rectangle in the widget, as drawn.
    QRect SegmentRect(int segment) const;
    QString LevelText() const;

    QSize sizeHint() const override { return {16, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<bool, kSegments> fLit{};
    double fLevelDb = -120;
};

// 20 x log10(x), or -120 below 1e-6.
double level2db(double x);
