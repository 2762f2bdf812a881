// Draws the emoticon set that ships with the program: one 64 x 64 TIFF per emoticon and the
// definition file SmileyTable.plist that names their codes. The output is committed; run
// this again (target paint_emoticons) after changing the table below.
//
//   paint_emoticons <output folder>
#include <plist/plist.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each value picks one case in DrawEye, drawn once per eye; kShades is the exception, since
// DrawFace paints both lenses with DrawShades and never calls DrawEye for it.
enum class Eyes { kDots, kWink, kHappy, kCrossed, kWide, kShades, kClosed, kOdd, kAngry };
enum class Mouth { kSmile, kFrown, kGrin, kTongue, kOpen, kFlat, kSlant, kKiss, kWavy, kSmirk };
// Bit flags ORed into Face::extras, each tested on its own with & in DrawFace, so every value must
// stay a distinct power of two; kNone draws no extra.
enum Extra : unsigned {
    kNone = 0,
    kTear = 1,
    kHalo = 2,
    kHorns = 4,
    kBlush = 8,
    kRed = 16,
};

// One table row: fileName names the TIFF (main appends .tiff) and is written bare as Filename,
// name becomes SmileyName, and codes become the ASCII array in the same order.
struct Face {
    const char* fileName;
    const char* name;
    std::vector<const char*> codes;
    Eyes eyes;
    Mouth mouth;
    unsigned extras;
};

// For kHeart and kBrokenHeart, Paint ignores the face's eyes, mouth and extras, but WriteTable
// still reads its codes, fileName and name.
enum class Shape { kFace, kHeart, kBrokenHeart };

struct Emoticon {
    Shape shape;
    Face face;
};

// The first code of each emoticon is the one the selector types.
const std::vector<Emoticon> kSet = {
    {Shape::kFace, {"smile", "Smile", {":)", ":-)", "=)"}, Eyes::kDots, Mouth::kSmile, kNone}},
    {Shape::kFace, {"wink", "Wink", {";)", ";-)"}, Eyes::kWink, Mouth::kSmile, kNone}},
    {Shape::kFace, {"frown", "Frown", {":(", ":-("}, Eyes::kDots, Mouth::kFrown, kNone}},
    {Shape::kFace, {"grin", "Grin", {":D", ":-D", "=D"}, Eyes::kDots, Mouth::kGrin, kNone}},
    {Shape::kFace,
     {"tongue",
      "Sticking out tongue",
      {":P", ":-P", ":p", ":-p"},
      Eyes::kDots,
      Mouth::kTongue,
      kNone}},
    {Shape::kFace,
     {"surprised", "Surprised", {":o", ":-o", ":O", ":-O"}, Eyes::kWide, Mouth::kOpen, kNone}},
    {Shape::kFace, {"cool", "Cool", {"8)", "8-)", "B-)"}, Eyes::kShades, Mouth::kSmirk, kNone}},
    {Shape::kFace,
     {"undecided", "Undecided", {":/", ":-/", ":\\", ":-\\"}, Eyes::kDots, Mouth::kSlant, kNone}},
    {Shape::kFace, {"straight", "Straight face", {":|", ":-|"}, Eyes::kDots, Mouth::kFlat, kNone}},
    {Shape::kFace, {"crying", "Crying", {":'(", ":'-("}, Eyes::kClosed, Mouth::kFrown, kTear}},
    {Shape::kFace, {"kiss", "Kiss", {":*", ":-*"}, Eyes::kDots, Mouth::kKiss, kBlush}},
    {Shape::kFace, {"angry", "Angry", {">:(", ">:-("}, Eyes::kAngry, Mouth::kFrown, kRed}},
    {Shape::kFace, {"laughing", "Laughing", {"XD", "xD"}, Eyes::kCrossed, Mouth::kGrin, kNone}},
    {Shape::kFace,
     {"embarrassed", "Embarrassed", {":$", ":-$"}, Eyes::kDots, Mouth::kWavy, kBlush}},
    {Shape::kFace, {"angel", "Angel", {"O:)", "O:-)", "0:)"}, Eyes::kHappy, Mouth::kSmile, kHalo}},
    {Shape::kFace, {"devil", "Devil", {">:)", ">:-)"}, Eyes::kAngry, Mouth::kSmirk, kHorns}},
    {Shape::kFace, {"sleepy", "Sleepy", {"|-)", "-_-"}, Eyes::kClosed, Mouth::kFlat, kNone}},
    {Shape::kFace, {"confused", "Confused", {"o_O", "O_o"}, Eyes::kOdd, Mouth::kWavy, kNone}},
    {Shape::kFace, {"happy", "Happy", {"^_^", "^^"}, Eyes::kHappy, Mouth::kGrin, kBlush}},
    {Shape::kHeart, {"heart", "Heart", {"<3"}, Eyes::kDots, Mouth::kSmile, kNone}},
    {Shape::kBrokenHeart,
     {"brokenheart", "Broken heart", {"</3"}, Eyes::kDots, Mouth::kSmile, kNone}},
};

// Side of the square canvas; every coordinate in the drawing functions is an absolute pixel laid
// out for 64, so changing this alone crops or leaves margins instead of scaling.
constexpr int kSize = 64;
const QColor kInk(60, 40, 10);

QPen Ink(qreal width) {
    QPen pen(kInk, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// left says which side the eye is on, so the wink, odd and angry styles can differ or mirror; the
// pen and brush set here stay set for the caller.
void DrawEye(QPainter& p, QPointF centre, Eyes eyes, bool left) {
    p.setPen(Ink(3.5));
    p.setBrush(kInk);
    switch (eyes) {
        case Eyes::kDots:
            p.drawEllipse(centre, 3.5, 5);
            break;
        case Eyes::kWink:
            if (left)
                p.drawEllipse(centre, 3.5, 5);
            else
                p.drawLine(centre + QPointF(-5, 1), centre + QPointF(5, 1));
            break;
        case Eyes::kHappy:
        // Qt arc angles are sixteenths of a degree, anticlockwise from three o'clock: kHappy
        // sweeps 0 to 180 degrees over the top of the box, an arch, and kClosed sweeps 180 to 360
        // under it, a U.
        case Eyes::kClosed: {
            p.setBrush(Qt::NoBrush);
            QRectF arc(centre.x() - 5, centre.y() - 3, 10, 8);
            p.drawArc(arc, eyes == Eyes::kHappy ? 0 : 180 * 16, 180 * 16);
            break;
        }
        case Eyes::kCrossed: {
            qreal d = 4;
            p.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
            p.drawLine(centre + QPointF(-d, d), centre + QPointF(d, -d));
            break;
        }
        case Eyes::kWide:
            p.setBrush(Qt::white);
            p.setPen(Ink(2));
            p.drawEllipse(centre, 6, 7);
            p.setBrush(kInk);
            p.drawEllipse(centre, 2.5, 3);
            break;
        case Eyes::kOdd:
            p.setBrush(Qt::white);
            p.setPen(Ink(2));
            p.drawEllipse(centre, left ? 3.5 : 7, left ? 4 : 8);
            p.setBrush(kInk);
            p.drawEllipse(centre, 2, 2.5);
            break;
        case Eyes::kAngry:
            p.drawEllipse(centre + QPointF(0, 2), 3, 3.5);
            // Brows: for the left eye the line runs from (-6,-7) outer and high to (4,-2) inner
            // and low, mirrored on the right, so both slope down toward the nose.
            p.drawLine(centre + QPointF(left ? -6 : 6, -7), centre + QPointF(left ? 4 : -4, -2));
            break;
        case Eyes::kShades:
            break;
    }
}

// Lenses are fixed rectangles at x 12 to 29 and 35 to 52, y 19 to 31, covering the eye centres
// (22,26) and (42,26); a bar joins them and a half-transparent white stroke gives each a glint.
void DrawShades(QPainter& p) {
    p.setPen(Ink(2));
    p.setBrush(QColor(20, 20, 30));
    QPainterPath path;
    path.addRoundedRect(QRectF(12, 19, 17, 12), 4, 4);
    path.addRoundedRect(QRectF(35, 19, 17, 12), 4, 4);
    p.drawPath(path);
    p.drawLine(QPointF(29, 23), QPointF(35, 23));
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    p.drawLine(QPointF(15, 22), QPointF(19, 22));
    p.drawLine(QPointF(38, 22), QPointF(42, 22));
}

// Arcs use Qt's sixteenths of a degree: kSmile spans 200 to 340 degrees, the lower part of its
// box, and kFrown 20 to 160, the upper part of a box set lower down.
void DrawMouth(QPainter& p, Mouth mouth) {
    p.setPen(Ink(3.5));
    p.setBrush(Qt::NoBrush);
    switch (mouth) {
        case Mouth::kSmile:
            p.drawArc(QRectF(18, 26, 28, 22), 200 * 16, 140 * 16);
            break;
        case Mouth::kFrown:
            p.drawArc(QRectF(20, 41, 24, 16), 20 * 16, 140 * 16);
            break;
        case Mouth::kGrin:
        // Outline: a straight top edge at y 38 from x 17 to 47, then arcTo from 0 to -180 degrees,
        // clockwise through six o'clock, closing a half disc below; the tongue covers its lower
        // middle, the grin gets a white band of teeth under the edge.
        case Mouth::kTongue: {
            QPainterPath path;
            path.moveTo(17, 38);
            path.lineTo(47, 38);
            path.arcTo(QRectF(17, 24, 30, 28), 0, -180);
            path.closeSubpath();
            p.setBrush(QColor(120, 20, 20));
            p.drawPath(path);
            if (mouth == Mouth::kTongue) {
                p.setPen(Ink(2));
                p.setBrush(QColor(235, 90, 110));
                p.drawRoundedRect(QRectF(26, 40, 12, 14), 6, 6);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRect(QRectF(20, 39.5, 24, 4));
            }
            break;
        }
        case Mouth::kOpen:
            p.setBrush(QColor(120, 20, 20));
            p.drawEllipse(QPointF(32, 45), 6, 7);
            break;
        case Mouth::kFlat:
            p.drawLine(QPointF(22, 45), QPointF(42, 45));
            break;
        case Mouth::kSlant:
            p.drawLine(QPointF(22, 47), QPointF(42, 42));
            break;
        case Mouth::kKiss:
            p.drawArc(QRectF(28, 38, 8, 6), -90 * 16, 180 * 16);
            p.drawArc(QRectF(28, 44, 8, 6), -90 * 16, 180 * 16);
            break;
        case Mouth::kWavy: {
            QPainterPath path;
            path.moveTo(20, 46);
            path.cubicTo(24, 40, 28, 40, 32, 46);
            path.cubicTo(36, 52, 40, 52, 44, 46);
            p.drawPath(path);
            break;
        }
        case Mouth::kSmirk:
            // The box is shifted right of centre (x 22 to 48) and spans only 220 to 330 degrees,
            // so the curve ends higher on the right than on the left.
            p.drawArc(QRectF(22, 30, 26, 18), 220 * 16, 110 * 16);
            break;
    }
}

// Call order is paint order: horns first so the face disc hides their base, the halo after the
// disc, blush under the eyes and mouth, and the tear last, over everything.
void DrawFace(QPainter& p, const Face& face) {
    if (face.extras & kHorns) {
        p.setPen(Ink(1.5));
        p.setBrush(QColor(200, 30, 30));
        QPolygonF left({QPointF(10, 20), QPointF(8, 2), QPointF(22, 12)});
        QPolygonF right({QPointF(54, 20), QPointF(56, 2), QPointF(42, 12)});
        p.drawPolygon(left);
        p.drawPolygon(right);
    }
    QRadialGradient fill(QPointF(26, 22), 36);
    QColor light = (face.extras & kRed) ? QColor(255, 150, 120) : QColor(255, 240, 130);
    QColor dark = (face.extras & kRed) ? QColor(225, 60, 40) : QColor(245, 190, 30);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(QColor(150, 100, 10), 2.5));
    p.setBrush(fill);
    // Radius 27 around (32,34) fills y 7 to 61, leaving the top rows for the halo at y 5 and the
    // horn tips at y 2.
    p.drawEllipse(QPointF(32, 34), 27, 27);
    if (face.extras & kHalo) {
        p.setPen(QPen(QColor(250, 200, 40), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(32, 5), 16, 4);
    }
    if (face.extras & kBlush) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 100, 100, 120));
        p.drawEllipse(QPointF(16, 40), 6, 4);
        p.drawEllipse(QPointF(48, 40), 6, 4);
    }
    if (face.eyes == Eyes::kShades) {
        DrawShades(p);
    } else {
        DrawEye(p, QPointF(22, 26), face.eyes, true);
        DrawEye(p, QPointF(42, 26), face.eyes, false);
    }
    DrawMouth(p, face.mouth);
    if (face.extras & kTear) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 160, 240));
        QPainterPath drop;
        drop.moveTo(16, 30);
        drop.cubicTo(12, 38, 12, 42, 16, 42);
        drop.cubicTo(20, 42, 20, 38, 16, 30);
        p.drawPath(drop);
    }
}

// Four cubics run from the bottom tip (32,58) round the left lobe to the notch (32,18) and back by
// the right lobe; the outline is symmetric about x 32, where DrawHeart cuts it.
QPainterPath HeartPath() {
    QPainterPath path;
    path.moveTo(32, 58);
    path.cubicTo(4, 40, 2, 22, 10, 14);
    path.cubicTo(18, 6, 28, 8, 32, 18);
    path.cubicTo(36, 8, 46, 6, 54, 14);
    path.cubicTo(62, 22, 60, 40, 32, 58);
    return path;
}

// When broken, the outline is cut at x 32; each half is shifted 3 pixels outward and rotated 4
// degrees the other way inside save and restore, so transforms don't add up, and the white zigzag
// crack is drawn last, untransformed, from notch to tip.
void DrawHeart(QPainter& p, bool broken) {
    QLinearGradient fill(QPointF(0, 8), QPointF(0, 58));
    fill.setColorAt(0, QColor(255, 90, 110));
    fill.setColorAt(1, QColor(190, 10, 40));
    p.setPen(QPen(QColor(120, 0, 20), 2.5));
    p.setBrush(fill);
    if (!broken) {
        p.drawPath(HeartPath());
        return;
    }
    QPainterPath crack;
    crack.moveTo(32, 18);
    crack.lineTo(27, 30);
    crack.lineTo(35, 38);
    crack.lineTo(29, 50);
    crack.lineTo(32, 58);
    QPainterPath leftHalf;
    leftHalf.addRect(QRectF(0, 0, 32, 64));
    QPainterPath left = HeartPath().intersected(leftHalf);
    p.save();
    p.translate(-3, 1);
    p.rotate(-4);
    p.drawPath(left);
    p.restore();
    QPainterPath rightHalf;
    rightHalf.addRect(QRectF(32, 0, 32, 64));
    p.save();
    p.translate(3, 0);
    p.rotate(4);
    p.drawPath(HeartPath().intersected(rightHalf));
    p.restore();
    p.setPen(QPen(Qt::white, 2));
    p.drawPath(crack);
}

// The ARGB32 canvas starts fully transparent, so everything outside the drawn shape stays
// see-through in the TIFF.
QImage Paint(const Emoticon& emoticon) {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (emoticon.shape) {
        case Shape::kFace:
            DrawFace(p, emoticon.face);
            break;
        case Shape::kHeart:
            DrawHeart(p, false);
            break;
        case Shape::kBrokenHeart:
            DrawHeart(p, true);
            break;
    }
    return image;
}

// Builds a root dictionary whose SmileyList array holds one dictionary per kSet row in table order
// and writes it as XML; false if the file can't be opened, no XML is produced, or writing or
// closing fails.
bool WriteTable(const std::string& path) {
    plist_t list = plist_new_array();
    for (const Emoticon& emoticon : kSet) {
        plist_t entry = plist_new_dict();
        plist_t codes = plist_new_array();
        for (const char* code : emoticon.face.codes)
            plist_array_append_item(codes, plist_new_string(code));
        plist_dict_set_item(entry, "ASCII", codes);
        plist_dict_set_item(entry, "Filename", plist_new_string(emoticon.face.fileName));
        plist_dict_set_item(entry, "SmileyName", plist_new_string(emoticon.face.name));
        plist_array_append_item(list, entry);
    }
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "SmileyList", list);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    FILE* file = fopen(path.c_str(), "wb");
    // The file is closed even when the write failed, and a failing fclose also makes the result
    // false.
    bool written = file && xml && fwrite(xml, 1, length, file) == length;
    if (file)
        written = fclose(file) == 0 && written;
    free(xml);
    return written;
}

}  // namespace

// Exit status 2 for a wrong argument count, 1 at the first image or table that fails, 0 when all
// are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: paint_emoticons <output folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    std::string folder = argv[1];
    for (const Emoticon& emoticon : kSet) {
        // For example folder out and row smile give out/smile.tiff; a failed write returns at
        // once, so later images and the table are not written.
        std::string path = folder + "/" + emoticon.face.fileName + ".tiff";
        QImageWriter writer(QString::fromStdString(path), "tiff");
        writer.setCompression(1);  // LZW
        if (!writer.write(Paint(emoticon))) {
            fprintf(stderr, "paint_emoticons: %s: %s\n", path.c_str(),
                    writer.errorString().toLocal8Bit().constData());
            return 1;
        }
    }
    if (!WriteTable(folder + "/SmileyTable.plist")) {
        fprintf(stderr, "paint_emoticons: cannot write the definition file\n");
        return 1;
    }
    return 0;
}
