/*
 * Redraws the chosen file into a new picture the size of the pane whenever the file, the
 * background or the size changes, and hands that picture to the inherited pane to show.
 */
#include "video/ui/CImageFilePane.h"

#include <QFileInfo>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/pictures/CQtPictureTools.h"

CImageFilePane::CImageFilePane(QWidget* parent) : CVidPane(parent) {
    SetPaneID(this, FourCC("IMAG"));
    setAccessibleName(tr("Preview of the picture"));
    SetAdjustDst(true);
    SetPreferredSize(QSize(160, 120));
    setMinimumSize(160, 120);
}

void CImageFilePane::SetFile(const std::string& path) {
    fFile = path;
    Remake();
}

void CImageFilePane::SetBackground(RGBColor colour) {
    fBackground = colour;
    Remake();
}

void CImageFilePane::resizeEvent(QResizeEvent* event) {
    CVidPane::resizeEvent(event);
    Remake();
}

void CImageFilePane::Remake() {
    if (fFile.empty()) {
        SetupImage(nullptr);
        setAccessibleDescription(tr("No picture chosen"));
        return;
    }
    // Before layout the size can be empty, so the preferred 160 by 120 is used instead.
    const QSize size = this->size().isEmpty() ? sizeHint() : this->size();
    auto picture =
        CRefHolder<CGWorld>::Adopt(new CGWorld(MakeRect(0, 0, size.height(), size.width())));
    picture->Erase(fBackground, kWhite);
    const QString name = QFileInfo(QString::fromStdString(fFile)).fileName();
    // On failure the pane shows nothing and its description says so.
    if (!QtPictureTools().DrawImageFile(fFile, *picture, true)) {
        SetupImage(nullptr);
        setAccessibleDescription(tr("%1 cannot be shown").arg(name));
        return;
    }
    // The pane takes its own reference; the local holder's is released on return.
    SetupImage(picture.Get());
    setAccessibleDescription(tr("Preview of %1").arg(name));
}
