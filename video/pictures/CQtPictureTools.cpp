#include "video/pictures/CQtPictureTools.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

namespace {

// The CGWorld's own pixels as a QImage, no copy.
QImage Wrap(CGWorld& image) {
    return QImage(reinterpret_cast<uchar*>(image.GetBaseAddress()), image.Width(), image.Height(),
                  image.GetRowBytes(), QImage::Format_RGB32);
}

// The largest rectangle of `picture`'s shape inside `frame`, centred.
QRect Fitted(const QSize& picture, const QRect& frame) {
    const QSize size = picture.scaled(frame.size(), Qt::KeepAspectRatio);
    return QRect(frame.x() + (frame.width() - size.width()) / 2,
                 frame.y() + (frame.height() - size.height()) / 2, size.width(), size.height());
}

}  // namespace

bool CQtPictureTools::DrawImageFile(const std::string& path, CGWorld& image, bool fit) {
    if (!image.Initialised() || path.empty())
        return false;
    const QString name = QString::fromStdString(path);
    // Only plain local files: no Qt resource paths.
    if (name.startsWith(':') || !QFile::exists(name))
        return false;
    QImageReader reader(name);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kLargestSide || size.height() > kLargestSide))
        return false;
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return false;
    QImage target = Wrap(image);
    const QRect whole(0, 0, image.Width(), image.Height());
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fit ? Fitted(picture.size(), whole) : whole, picture);
    return true;
}

void CQtPictureTools::DrawText(CGWorld& image, const std::string& text, int pointSize,
                               Point baseline) {
    if (!image.Initialised() || text.empty() || pointSize <= 0)
        return;
    QImage target = Wrap(image);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setBold(true);
    // The picture has no resolution of its own: a point is a pixel.
    font.setPixelSize(pointSize);
    painter.setFont(font);
    const QString line = QString::fromStdString(text);
    // A dark shadow keeps the white text readable on light pictures.
    painter.setPen(Qt::black);
    painter.drawText(QPoint(baseline.h + 1, baseline.v + 1), line);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(baseline.h, baseline.v), line);
}

CQtPictureTools& QtPictureTools() {
    static CQtPictureTools tools;
    return tools;
}
