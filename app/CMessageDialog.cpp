#include "app/CMessageDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

CMessageDialog::CMessageDialog(CCommander* superCommander)
    : CDialogBox(superCommander), fText(new QLabel) {
    fText->setTextFormat(Qt::PlainText);
    fText->setWordWrap(true);
    fText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fText->setMinimumWidth(320);
    SetPaneID(fText, FourCC("TEXT"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    SetPaneID(ok, FourCC("OKAY"));
    SetDefaultButtons(ok, nullptr);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fText);
    layout->addWidget(buttons);

    fDismissTimer.setSingleShot(true);
    connect(&fDismissTimer, &QTimer::timeout, this, [this] { BroadcastMessage(kMsgDismiss, 0); });
}

void CMessageDialog::SetMessage(std::string_view title, std::string_view text) {
    SetUtf8Message(MacRomanToQString(title), MacRomanToQString(text));
}

void CMessageDialog::SetUtf8Message(const QString& title, const QString& text) {
    setWindowTitle(title);
    fText->setText(text);
}

void CMessageDialog::DismissAfter(int seconds) {
    if (seconds <= 0)
        return;
    fDismissTimer.start(seconds * 1000);
}
