#include "app/CMessageDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

CMessageDialog::CMessageDialog(CCommander* superCommander)
    : CDialogBox(superCommander), fText(new QLabel), fButtons(new QDialogButtonBox) {
    fText->setTextFormat(Qt::PlainText);
    fText->setWordWrap(true);
    fText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fText->setMinimumWidth(320);
    SetPaneID(fText, FourCC("TEXT"));

    QPushButton* ok = fButtons->addButton(QDialogButtonBox::Ok);
    SetPaneID(ok, FourCC("OKAY"));
    SetDefaultButtons(ok, nullptr);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fText);
    layout->addWidget(fButtons);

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

void CMessageDialog::AddCancelButton(const QString& okText, const QString& cancelText) {
    QPushButton* ok = fButtons->button(QDialogButtonBox::Ok);
    ok->setText(okText);
    ok->setVisible(!okText.isEmpty());
    QPushButton* cancel = fButtons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(cancelText);
    SetPaneID(cancel, FourCC("CNCL"));
    SetDefaultButtons(nullptr, cancel);
}

void CMessageDialog::DismissAfter(int seconds) {
    if (seconds <= 0)
        return;
    fDismissTimer.start(seconds * 1000);
}
