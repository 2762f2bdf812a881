/*
 * Paints a shared picture into the pane at each repaint, reading its pixels in place through
 * WrapImage. DrawPicture does the scaling and is static so other code can draw the same way;
 * paintEvent writes the notice on top.
 */
#include "video/ui/CVidPane.h"

#include <QPainter>
#include <algorithm>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/PixelOps.h"

namespace {

const QColor kBlue(0, 0, 255);

// Rect takes top, left, bottom, right: QRect(10, 20, 100, 50) gives top 20, left 10, bottom 70,
// right 110.
Rect RectOf(const QRect& r) {
    return MakeRect(r.top(), r.left(), r.top() + r.height(), r.left() + r.width());
}

QRect QRectOf(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

CVidPane::CVidPane(QWidget* parent) : QWidget(parent) {
    SetPaneID(this, FourCC("VIDC"));
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

CVidPane::~CVidPane() = default;

void CVidPane::SetupImage(CGWorld* image) {
    // The same picture again neither changes the reference nor repaints.
    if (image == fImage.Get())
        return;
    fImage = CRefHolder<CGWorld>::Share(image);
    update();
}

void CVidPane::SetAdjustDst(bool fit) {
    fFit = fit;
    update();
}

void CVidPane::DrawFrame() {
    if (isVisible() && fImage)
        update();
}

void CVidPane::SetPreferredSize(QSize size) {
    fPreferred = size;
    updateGeometry();
}

void CVidPane::SetNotice(const QString& text) {
    if (text == fNotice)
        return;
    fNotice = text;
    update();
}

QImage CVidPane::WrapImage(const CGWorld& image) {
    if (!image.Initialised() || image.Width() <= 0 || image.Height() <= 0)
        return {};
    // The const constructor keeps the pixels where they are; Qt only reads them.
    return QImage(reinterpret_cast<const uchar*>(image.GetBaseAddress()), image.Width(),
                  image.Height(), image.GetRowBytes(), QImage::Format_RGB32);
}

void CVidPane::DrawPicture(QPainter& painter, const CGWorld& image, const QRect& target, bool fit) {
    const QImage picture = WrapImage(image);
    // An unusable picture or empty target is blue, like a pane without a picture.
    if (picture.isNull() || target.isEmpty()) {
        painter.fillRect(target, kBlue);
        return;
    }
    Rect source = MakeRect(0, 0, picture.height(), picture.width());
    Rect destination = RectOf(target);
    // Fit adjusts the destination and blacks out the rest of the target for the bars; crop adjusts
    // the source instead.
    if (fit) {
        AdjustDstRect(source, destination);
        painter.fillRect(target, Qt::black);
    } else {
        AdjustSrcRect(source, destination);
    }
    painter.drawImage(QRectOf(destination), picture, QRectOf(source));
}

void CVidPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (fImage)
        DrawPicture(painter, *fImage, rect(), fFit);
    else
        painter.fillRect(rect(), kBlue);
    if (fNotice.isEmpty())
        return;
    // In the system font at a tenth of the width, as large as it can be read.
    QFont font = painter.font();
    // At least 10 pixels: 320 wide gives 32, anything under 100 wide gives 10.
    font.setPixelSize(std::max(10, width() / 10));
    painter.setFont(font);
    const QRect area = rect().adjusted(4, 4, -4, -4);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    painter.setPen(Qt::black);
    // A black copy one pixel down and right keeps the white text readable on light pictures.
    painter.drawText(area.translated(1, 1), flags, fNotice);
    painter.setPen(Qt::white);
    painter.drawText(area, flags, fNotice);
}
