// Paints the pictures the program ships that are not photographs: the built-in still (a
// daisy on a summer sky) that our own video shows before anything else is chosen. Written
// as PNG; the build converts nothing, the result is kept in the tree.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

namespace {

void PaintDaisy(QPainter& painter, QPointF centre, double radius) {
    constexpr int kPetals = 18;
    for (int i = 0; i < kPetals; ++i) {
        painter.save();
        painter.translate(centre);
        painter.rotate(360.0 * i / kPetals);
        QPainterPath petal;
        petal.moveTo(0, 0);
        petal.cubicTo(radius * 0.25, -radius * 0.18, radius * 0.95, -radius * 0.16, radius, 0);
        petal.cubicTo(radius * 0.95, radius * 0.16, radius * 0.25, radius * 0.18, 0, 0);
        painter.setPen(QPen(QColor(200, 200, 210), 1));
        painter.setBrush(QColor(252, 252, 250));
        painter.drawPath(petal);
        painter.restore();
    }
    QRadialGradient heart(centre, radius * 0.3);
    heart.setColorAt(0, QColor(255, 214, 40));
    heart.setColorAt(1, QColor(220, 150, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(heart);
    painter.drawEllipse(centre, radius * 0.28, radius * 0.28);
}

QImage PaintStill(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(70, 140, 220));
    sky.setColorAt(0.6, QColor(170, 210, 240));
    sky.setColorAt(0.61, QColor(90, 170, 70));
    sky.setColorAt(1, QColor(40, 110, 40));
    painter.fillRect(image.rect(), sky);
    // Stems, then the flowers on them.
    painter.setPen(QPen(QColor(30, 100, 30), width / 80.0));
    const QPointF big(width * 0.42, height * 0.45);
    const QPointF small(width * 0.72, height * 0.62);
    painter.drawLine(big, QPointF(width * 0.45, height));
    painter.drawLine(small, QPointF(width * 0.7, height));
    PaintDaisy(painter, big, height * 0.3);
    PaintDaisy(painter, small, height * 0.16);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paint_pictures OUTPUT-FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    return PaintStill(320, 240).save(folder + "/zorviwdaisy.png") ? 0 : 1;
}
