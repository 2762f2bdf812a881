#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "foundation/CRefHolder.h"
#include "video/CGWorld.h"

class QPainter;

// A pane that draws one picture scaled into itself: crop (fills the pane, cut to its aspect)
// or fit (the whole picture, letterboxed). The picture is another object's (a participant's
// decoder); the pane holds a reference and reads its pixels in place at every paint, so no
// frame is copied. Without a picture it is blue. A notice, when set, is written over the
// picture. Main thread only.
class CVidPane : public QWidget {
    Q_OBJECT

public:
    explicit CVidPane(QWidget* parent = nullptr);
    ~CVidPane() override;

    // Takes a reference to `image` (or none), drops the old one and redraws.
    void SetupImage(CGWorld* image);
    CGWorld* GetImage() const { return fImage.Get(); }
    // Fit (true) or crop (false, the default).
    void SetAdjustDst(bool fit);
    bool GetAdjustDst() const { return fFit; }
    // Redraws the current picture (a new frame was decoded into it).
    void DrawFrame();
    void SetNotice(const QString& text);
    // The size the pane asks its window for (the video-size preference).
    void SetPreferredSize(QSize size);
    QSize sizeHint() const override { return fPreferred; }
    QString GetNotice() const { return fNotice; }

    // A QImage over the picture's own pixels (no copy); null without pixels.
    static QImage WrapImage(const CGWorld& image);
    // Draws `image` into `target` of `painter` as a pane does: the scaling never reads or
    // writes outside either picture.
    static void DrawPicture(QPainter& painter, const CGWorld& image, const QRect& target, bool fit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CRefHolder<CGWorld> fImage;
    bool fFit = false;
    QSize fPreferred{160, 120};
    QString fNotice;
};
