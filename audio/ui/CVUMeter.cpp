/*
 * Turns an RMS level into decibels and lights the segments whose thresholds it reaches, then
 * paints them. It reports the level to assistive technology through a factory installed once per
 * process, when the first meter is built.
 */
#include "audio/ui/CVUMeter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <cmath>

double level2db(double x) {
    // 1e-6 is exactly -120 dB, so the floor joins the curve and zero gives -120 rather than minus
    // infinity.
    return x < 1e-6 ? -120.0 : 20.0 * std::log10(x);
}

namespace {

// What a screen reader finds: an indicator whose value is the level in dB.
class CVUMeterAccessible : public QAccessibleWidget {
public:
    explicit CVUMeterAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Indicator) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return static_cast<CVUMeter*>(widget())->LevelText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* MeterFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CVUMeter") && object && object->isWidgetType())
        return new CVUMeterAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

CVUMeter::CVUMeter(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(MeterFactory);
        return true;
    }();
    (void)installed;
    setMinimumHeight(60);
    setFixedWidth(18);
}

double CVUMeter::Threshold(int segment) {
    // Segments above 14 need more than full scale: segment 19 needs 5 × 3.0103 = 15.05 dB, a power
    // of about 5.6.
    return level2db(0.7071067811865476) * (14 - segment);
}

void CVUMeter::SetLevel(float power) {
    fLevelDb = level2db(power);
    for (int i = 0; i < kSegments; ++i)
        fLit[size_t(i)] = fLevelDb >= Threshold(i);
    update();
    // Every call posts a value-change event so screen readers follow the level.
    QAccessibleValueChangeEvent event(this, LevelText());
    QAccessible::updateAccessibility(&event);
}

QString CVUMeter::LevelText() const {
    if (fLevelDb <= -120)
        return tr("silent");
    return tr("%1 dB").arg(qRound(fLevelDb));
}

QRect CVUMeter::SegmentRect(int segment) const {
    const double h = double(height()) / kSegments;
    const int bottom = height();
    // At height 120 each segment is 6 px, and segment 0 spans 114 to 120. It is drawn over rows
    // 115 to 118, which leaves gaps between segments.
    const int top = bottom - int(segment * h) - int(h);
    const int lower = bottom - int(segment * h);
    return QRect(QPoint(0, top + 1), QPoint(width() - 1, lower - 2));
}

void CVUMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < kSegments; ++i) {
        QColor colour = Qt::white;
        if (fLit[size_t(i)])
            colour = i < 14 ? QColor(0, 170, 0) : QColor(220, 0, 0);
        painter.fillRect(SegmentRect(i), colour);
    }
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
