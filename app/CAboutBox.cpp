/*
 * Builds the about dialog: a column of plain, selectable text lines, each tagged with a pane ID, a
 * button row, and a credits frame that starts hidden. The Credits button toggles the frame.
 * Showing it loads the HTML once, scrolls to the top and starts periodic calls. DoSpendTime then
 * scrolls a little each time once a delay has passed. ShowAboutBox runs the dialog through
 * CDialogHandler and turns its button messages into opening the download page or toggling the
 * credits.
 */
#include "app/CAboutBox.h"

#include <QDate>
#include <QLocale>
#include <QSysInfo>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/MakerAddresses.h"
#include "app/desktop/Desktop.h"
#include "foundation/Bundle.h"
#include "foundation/CClock.h"
#include "foundation/ResourceStrings.h"
#include "framework/CDialogHandler.h"
#include "framework/PaneID.h"

namespace {

// Interval requested from DoStartRepeating between DoSpendTime calls. With kScrollStep, this gives
// about 100 scroll-bar units a second if the calls arrive on time.
constexpr double kScrollSeconds = 0.02;
// Wait in TickCount units after showing the credits before scrolling starts.
constexpr uint32_t kScrollDelayTicks = 120;
constexpr int kScrollStep = 2;
constexpr int kCreditsLines = 9;  // the credits pane's height, in lines of its font

// Plain text, so no line is ever read as rich text.
QLabel* Line(PaneIDT id, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetPaneID(label, id);
    return label;
}

// The package's version and the system it was built for.
std::string PlatformLine() {
    return "Version " ZORVI_PACKAGE_VERSION " for Linux (" +
           QSysInfo::buildCpuArchitecture().toStdString() + ")";
}

// The day the build was configured (SOURCE_DATE_EPOCH when set), in the user's format.
std::string BuildDateLine() {
    const QDate built = QDate::fromString(QStringLiteral(ZORVI_BUILD_DATE), Qt::ISODate);
    return "Built " + QLocale::system().toString(built, QLocale::LongFormat).toStdString();
}

}  // namespace

// avcodec_version packs the version as major << 16 | minor << 8 | micro. For example, 0x3D0364
// gives "Lavc61.3.100".
std::string CAboutBox::VideoLibraryIdentification() {
    const unsigned version = avcodec_version();
    return "Lavc" + std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xff) +
           "." + std::to_string(version & 0xff);
}

CAboutBox::CAboutBox(CCommander* superCommander) : CDialogBox(superCommander) {
    setWindowTitle(tr("About Zorvi"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Line(
        FourCC("VER1"), "Zorvi 1.1a8 " + getrestring(CAppStrings::kList, CAppStrings::kLanguage)));
    layout->addWidget(Line(FourCC("VER2"), maker::HomeAddress()));
    layout->addWidget(Line(FourCC("VER3"), PlatformLine()));
    layout->addWidget(Line(FourCC("DATE"), BuildDateLine()));
    layout->addWidget(Line(FourCC("MPEG"), VideoLibraryIdentification()));
    layout->addWidget(Line(FourCC("MAIL"), maker::ContactAddress()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    SetPaneID(ok, FourCC("OKAY"));
    QPushButton* update = buttons->addButton(tr("&Download Page"), QDialogButtonBox::ActionRole);
    SetPaneID(update, FourCC("UPDT"));
    BindButton(update, kMsgUpdate);
    QPushButton* credits = buttons->addButton(tr("&Credits"), QDialogButtonBox::ActionRole);
    SetPaneID(credits, FourCC("SHOW"));
    BindButton(credits, kMsgShowCredits);
    // OK is the default button. No cancel button is named.
    SetDefaultButtons(ok, nullptr);

    fWell = new QFrame;
    fWell->setFrameShape(QFrame::StyledPanel);
    SetPaneID(fWell, FourCC("WELL"));
    auto* wellLayout = new QVBoxLayout(fWell);
    fCredits = new QTextBrowser;
    fCredits->setOpenLinks(false);
    // Nine line spacings plus the frame on both sides, so exactly nine lines show. With a 17-pixel
    // spacing and a 1-pixel frame, the height is 155.
    fCredits->setFixedHeight(fCredits->fontMetrics().lineSpacing() * kCreditsLines +
                             2 * fCredits->frameWidth());
    SetPaneID(fCredits, FourCC("THNK"));
    fCredits->setAccessibleName(tr("Credits"));
    wellLayout->addWidget(fCredits);
    fWell->hide();
    layout->addWidget(fWell);
    layout->addWidget(buttons);
}

void CAboutBox::ToggleCredits() {
    if (fCreditsShown)
        HideCredits();
    else
        ShowCredits();
}

void CAboutBox::ShowCredits() {
    // The flag is set even when the file is missing or unreadable, so loading is never retried.
    if (!fCreditsLoaded) {
        // Our credits are a small HTML page among the resources; a missing file leaves
        // the pane empty rather than failing the box.
        std::string path;
        if (FindResourcePath("credits", "html", &path) == 0) {
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::ReadOnly))
                fCredits->setHtml(QString::fromUtf8(file.readAll()));
        }
        fCreditsLoaded = true;
    }
    // Each showing starts again from the top.
    fCredits->verticalScrollBar()->setValue(0);
    fWell->show();
    // Resizes the dialog to fit the frame that just appeared.
    adjustSize();
    fCreditsShown = true;
    // Records when the credits appeared, so the delay restarts each time they are shown.
    fShownTicks = TickCount();
    DoStartRepeating(kScrollSeconds);
}

void CAboutBox::HideCredits() {
    // Stops the periodic calls before the frame hides. DoSpendTime also checks fCreditsShown.
    DoStopRepeating();
    fWell->hide();
    adjustSize();
    fCreditsShown = false;
}

void CAboutBox::DoSpendTime() {
    if (!fCreditsShown || TickCount() - fShownTicks < kScrollDelayTicks)
        return;
    QScrollBar* bar = fCredits->verticalScrollBar();
    // QScrollBar clamps values past its maximum, so scrolling stops at the end rather than
    // wrapping.
    bar->setValue(bar->value() + kScrollStep);
}

void CAboutBox::ShowAboutBox(CCommander* commander) {
    CDialogHandler handler(kDialogID, commander);
    // If the dialog is not a CAboutBox, the cast gives null. Credits then do nothing, but the
    // download button still works.
    auto* box = dynamic_cast<CAboutBox*>(handler.GetDialog());
    handler.RunUntilAnswered([box](MessageT message) {
        if (message == kMsgUpdate)
            open_url(maker::DownloadAddress().c_str());
        if (message == kMsgShowCredits && box)
            box->ToggleCredits();
    });
}
