/*
 * Keeps its own copy of the latest local picture and paints it scaled to fit, centred on black.
 */
#include "video/ui/CLocalVideoPane.h"

#include <QPainter>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/CGWorld.h"

CLocalVideoPane::CLocalVideoPane(QWidget* parent) : QWidget(parent) {
    SetPaneID(this, FourCC("VIDP"));
    setAccessibleName(tr("Your video"));
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize CLocalVideoPane::sizeHint() const {
    return QSize(176, 144);
}

void CLocalVideoPane::ShowPicture(const CGWorld& picture) {
    if (!picture.Initialised())
        return;
    // The wrapper reads the source's pixels in place; the copy below detaches from them, so the
    // source may change its buffer afterwards.
    const QImage wrapped(reinterpret_cast<const uchar*>(picture.GetBaseAddress()), picture.Width(),
                         picture.Height(), picture.GetRowBytes(), QImage::Format_RGB32);
    const bool resized = wrapped.size() != fPicture.size();
    fPicture = wrapped.copy();
    ++fShown;
    if (resized)
        setAccessibleDescription(
            tr("Picture of %1 by %2 pixels").arg(fPicture.width()).arg(fPicture.height()));
    update();
}

void CLocalVideoPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (fPicture.isNull())
        return;
    // Example: 176 by 144 in a 400 by 200 pane scales to 244 by 200 and starts 78 pixels from the
    // left.
    const QSize size = fPicture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                       size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, fPicture);
}
