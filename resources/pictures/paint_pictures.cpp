// Paints the pictures the program ships that are not photographs: the built-in still (a
// daisy on a summer sky) that our own video shows before anything else is chosen, and the
// country flags drawn on it, in the folders World, USA and Canada. All are drawn here from
// their simple geometry (stripes, crosses, discs, stars), so no artwork comes from outside.
// Written as PNG and kept in the tree.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Each of the 18 petals is drawn in a frame translated to centre and turned a further 20 degrees;
// save and restore undo each turn so they never add up. A petal is a lens from the centre to
// (radius, 0).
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
    // The heart, radius 0.28 of the daisy, covers the petals' inner ends; its gradient reaches the
    // edge colour at 0.3, just outside it.
    QRadialGradient heart(centre, radius * 0.3);
    heart.setColorAt(0, QColor(255, 214, 40));
    heart.setColorAt(1, QColor(220, 150, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(heart);
    painter.drawEllipse(centre, radius * 0.28, radius * 0.28);
}

// The stops at 0.6 and 0.61 give an almost hard horizon at 60 percent of the height (y 144 of
// 240), sky above, grass below; the gradient fills the whole image, which starts uncleared.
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
    // At 320 by 240 the big daisy sits at (134.4, 108) with radius 72 and the small one at (230.4,
    // 148.8) with radius 38.4; the stems run from these centres to the bottom edge.
    const QPointF big(width * 0.42, height * 0.45);
    const QPointF small(width * 0.72, height * 0.62);
    painter.drawLine(big, QPointF(width * 0.45, height));
    painter.drawLine(small, QPointF(width * 0.7, height));
    PaintDaisy(painter, big, height * 0.3);
    PaintDaisy(painter, small, height * 0.16);
    return image;
}

// Flags are drawn at 96 × 48 (twice the size the video shows them).
constexpr int kFlagWidth = 96;
// Width is twice the height; every flag painter scales from the area it is given, not from these
// constants.
constexpr int kFlagHeight = 48;

using Painter = std::function<void(QPainter&, const QRectF&)>;

// Stripes of equal size, across (horizontal) or down (vertical).
Painter Stripes(std::vector<QColor> colours, bool vertical) {
    // The step is the area's extent over the colour count, e.g. three bands on 48 pixels are 16
    // each, at 0, 16 and 32; each band is one pixel longer so antialiased neighbours overlap and
    // leave no seam.
    return [colours, vertical](QPainter& painter, const QRectF& area) {
        const double step = (vertical ? area.width() : area.height()) / double(colours.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            const QRectF band =
                vertical ? QRectF(area.left() + i * step, area.top(), step + 1, area.height())
                         : QRectF(area.left(), area.top() + i * step, area.width(), step + 1);
            painter.fillRect(band, colours[i]);
        }
    };
}

// A Nordic cross of `cross` on `field`, with an optional inner cross.
Painter NordicCross(QColor field, QColor cross, QColor inner = QColor()) {
    // The vertical bar is centred at 36 percent of the width, the horizontal one spans 40 to 60
    // percent of the height, both 0.2 of the height thick: on 96 by 48, x 29.76 to 39.36 and y
    // 19.2 to 28.8. The invalid default inner colour means no inner cross.
    return [=](QPainter& painter, const QRectF& area) {
        painter.fillRect(area, field);
        const double h = area.height();
        const double x = area.left() + area.width() * 0.36;
        painter.fillRect(QRectF(x - h * 0.1, area.top(), h * 0.2, h), cross);
        painter.fillRect(QRectF(area.left(), area.top() + h * 0.4, area.width(), h * 0.2), cross);
        if (inner.isValid()) {
            painter.fillRect(QRectF(x - h * 0.05, area.top(), h * 0.1, h), inner);
            painter.fillRect(QRectF(area.left(), area.top() + h * 0.45, area.width(), h * 0.1),
                             inner);
        }
    };
}

// A disc of `disc` on `field`, a little off centre when `offset`.
Painter Disc(QColor field, QColor disc, double offset = 0) {
    // The disc radius is 0.3 of the height; offset is a fraction of the width moved toward the
    // left edge, 0.05 of 96 being 4.8 pixels.
    return [=](QPainter& painter, const QRectF& area) {
        painter.fillRect(area, field);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        const QPointF centre(area.center().x() - offset * area.width(), area.center().y());
        painter.drawEllipse(centre, area.height() * 0.3, area.height() * 0.3);
    };
}

// A five-pointed star of `radius` at `centre`.
void Star(QPainter& painter, QPointF centre, double radius, QColor colour) {
    // Ten vertices 36 degrees apart alternate between the full radius and 0.4 of it, starting at
    // -90 degrees, which points up because y grows downward.
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? radius * 0.4 : radius;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(star);
}

// Thirteen stripes with a blue canton of stars.
void StarsAndStripes(QPainter& painter, const QRectF& area) {
    Stripes({Qt::red, Qt::white, Qt::red, Qt::white, Qt::red, Qt::white, Qt::red, Qt::white,
             Qt::red, Qt::white, Qt::red, Qt::white, Qt::red},
            false)(painter, area);
    // The canton covers 40 percent of the width and the top seven of the thirteen stripes; stars
    // sit at the cell centres of a 4 by 5 grid in it, each with radius a tenth of the canton
    // height.
    const QRectF canton(area.left(), area.top(), area.width() * 0.4, area.height() * 7 / 13);
    painter.fillRect(canton, QColor(40, 50, 120));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            Star(painter,
                 QPointF(canton.left() + canton.width() * (column + 0.5) / 5,
                         canton.top() + canton.height() * (row + 0.5) / 4),
                 canton.height() / 10, Qt::white);
}

// A red-white-red field with a red leaf of our own drawing in the middle.
void Leaf(QPainter& painter, const QRectF& area) {
    // Bands red, white, white, red leave a white middle half between red quarters. Leaf points are
    // unit coordinates scaled by s, 0.38 of the height, about the centre, mirrored in x, with y -1
    // the top tip and the narrow stem reaching y 1.
    Stripes({Qt::red, Qt::white, Qt::white, Qt::red}, true)(painter, area);
    const QPointF c = area.center();
    const double s = area.height() * 0.38;
    QPolygonF leaf;
    const double points[][2] = {{0, -1},       {0.2, -0.6},   {0.45, -0.7}, {0.35, -0.2},
                                {0.75, -0.4},  {0.6, 0},      {0.85, 0.1},  {0.45, 0.45},
                                {0.08, 0.4},   {0.08, 1},     {-0.08, 1},   {-0.08, 0.4},
                                {-0.45, 0.45}, {-0.85, 0.1},  {-0.6, 0},    {-0.75, -0.4},
                                {-0.35, -0.2}, {-0.45, -0.7}, {-0.2, -0.6}};
    for (const auto& p : points)
        leaf << QPointF(c.x() + p[0] * s, c.y() + p[1] * s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawPolygon(leaf);
}

// A field with a disc of `disc` and a star inside it: state and provincial flags that keep
// to a sign of their own (ours, not their real arms).
Painter Emblem(QColor field, QColor disc, QColor star) {
    // Disc radius 0.32 and star radius 0.24 of the height, both centred; when the disc has the
    // field's colour, as for Alaska, only the star shows.
    return [=](QPainter& painter, const QRectF& area) {
        painter.fillRect(area, field);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(area.center(), area.height() * 0.32, area.height() * 0.32);
        Star(painter, area.center(), area.height() * 0.24, star);
    };
}

// folder names the subfolder under Flags and name the file, to which .png is appended; paint draws
// the whole flag into the area it gets.
struct flag_t {
    const char* folder;
    const char* name;
    Painter paint;
};

std::vector<flag_t> Flags() {
    const QColor blue(0, 56, 168), red(206, 17, 38), green(0, 146, 70), gold(255, 206, 0);
    return {
        {"World", "Austria", Stripes({red, Qt::white, red}, false)},
        {"World", "Belgium", Stripes({Qt::black, gold, red}, true)},
        {"World", "Denmark", NordicCross(red, Qt::white)},
        {"World", "Estonia", Stripes({QColor(0, 114, 206), Qt::black, Qt::white}, false)},
        {"World", "Finland", NordicCross(Qt::white, QColor(0, 47, 108))},
        {"World", "France", Stripes({blue, Qt::white, red}, true)},
        {"World", "Germany", Stripes({Qt::black, red, gold}, false)},
        {"World", "Hungary", Stripes({red, Qt::white, green}, false)},
        {"World", "Iceland", NordicCross(QColor(2, 82, 156), Qt::white, red)},
        {"World", "Ireland", Stripes({green, Qt::white, QColor(255, 130, 0)}, true)},
        {"World", "Italy", Stripes({green, Qt::white, red}, true)},
        {"World", "Japan", Disc(Qt::white, QColor(188, 0, 45))},
        {"World", "Lithuania", Stripes({gold, green, red}, false)},
        {"World", "Netherlands", Stripes({red, Qt::white, blue}, false)},
        {"World", "Norway", NordicCross(red, Qt::white, QColor(0, 32, 91))},
        {"World", "Poland", Stripes({Qt::white, QColor(220, 20, 60)}, false)},
        {"World", "Romania", Stripes({blue, gold, red}, true)},
        {"World", "Sweden", NordicCross(QColor(0, 106, 167), QColor(254, 204, 0))},
        {"World", "Ukraine", Stripes({QColor(0, 87, 183), gold}, false)},
        {"World", "Bangladesh", Disc(QColor(0, 106, 78), QColor(244, 42, 65), 0.05)},
        {"USA", "United States", StarsAndStripes},
        {"USA", "Texas",
         [](QPainter& p, const QRectF& a) {
             Stripes({Qt::white, QColor(191, 10, 48)}, false)(p, a);
             // The hoist, a third of the width and the full height, is painted over the left part
             // of both stripes, with a star at its centre.
             const QRectF hoist(a.left(), a.top(), a.width() / 3, a.height());
             p.fillRect(hoist, QColor(0, 40, 104));
             Star(p, hoist.center(), a.height() * 0.22, Qt::white);
         }},
        {"USA", "Alaska", Emblem(QColor(15, 32, 75), QColor(15, 32, 75), QColor(255, 183, 30))},
        {"USA", "Ohio", Emblem(QColor(0, 40, 104), Qt::white, red)},
        {"Canada", "Canada", Leaf},
        {"Canada", "Quebec", NordicCross(QColor(0, 60, 160), Qt::white)},
        {"Canada", "Ontario", Emblem(red, Qt::white, green)},
        {"Canada", "Nova Scotia",
         [](QPainter& p, const QRectF& a) {
             p.fillRect(a, Qt::white);
             // A pen 0.2 of the height wide drawn corner to corner makes the saltire; what it
             // paints past the image edge is lost.
             p.setPen(QPen(QColor(0, 60, 160), a.height() * 0.2));
             p.drawLine(a.topLeft(), a.bottomRight());
             p.drawLine(a.bottomLeft(), a.topRight());
         }},
    };
}

// mkpath creates Flags/<folder> under the output folder and also succeeds when it exists; the
// RGB32 image is not cleared, so each painter must cover the whole area, as every one here does.
// Stops at the first failure.
bool PaintFlags(const QString& folder) {
    for (const flag_t& flag : Flags()) {
        const QString place = folder + "/Flags/" + flag.folder;
        if (!QDir().mkpath(place))
            return false;
        QImage image(kFlagWidth, kFlagHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        flag.paint(painter, QRectF(0, 0, kFlagWidth, kFlagHeight));
        painter.end();
        if (!image.save(place + "/" + flag.name + ".png"))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paint_pictures OUTPUT-FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // && paints the flags only after the still was saved; any failure gives 1.
    return PaintStill(320, 240).save(folder + "/zorviwdaisy.png") && PaintFlags(folder) ? 0 : 1;
}
