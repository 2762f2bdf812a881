#include "app/CAboutBox.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/MakerAddresses.h"
#include "app/desktop/Desktop.h"
#include "foundation/ResourceStrings.h"
#include "framework/CDialogHandler.h"
#include "framework/PaneID.h"

namespace {

QLabel* Line(PaneIDT id, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetPaneID(label, id);
    return label;
}

}  // namespace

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
    layout->addWidget(Line(FourCC("VER3"), "Zorvi MacOS X (x86)"));
    layout->addWidget(Line(FourCC("DATE"), "Dec 21 2006"));
    layout->addWidget(Line(FourCC("MPEG"), VideoLibraryIdentification()));
    layout->addWidget(Line(FourCC("MAIL"), maker::ContactAddress()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    SetPaneID(ok, FourCC("OKAY"));
    QPushButton* update = buttons->addButton(tr("Download Page"), QDialogButtonBox::ActionRole);
    SetPaneID(update, FourCC("UPDT"));
    BindButton(update, kMsgUpdate);
    SetDefaultButtons(ok, nullptr);
    layout->addWidget(buttons);
}

void CAboutBox::ShowAboutBox(CCommander* commander) {
    CDialogHandler handler(kDialogID, commander);
    for (;;) {
        const MessageT message = handler.DoDialog();
        if (message == kMessageOK || message == kMessageCancel)
            return;
        if (message == kMsgUpdate)
            open_url(maker::DownloadAddress().c_str());
    }
}
