/*
 * Builds the dialog that shows an unknown private addressee and asks whether to send the line to
 * the current chat target. RegisterChatDialogs adds a factory for it to the window registry under
 * kDialogID.
 */
#include "chat/ui/CMisGeekDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/FourCC.h"
#include "framework/CWindowRegistry.h"
#include "framework/PaneID.h"

CMisGeekDialog::CMisGeekDialog(CCommander* superCommander)
    : CDialogBox(superCommander), fUser(new QLabel) {
    setWindowTitle(tr("Private Message"));
    SetPaneID(fUser, FourCC("USER"));
    // Plain text, so a name that contains markup is shown literally and not rendered.
    fUser->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Nobody in the conference has this name:")));
    layout->addWidget(fUser);
    layout->addWidget(new QLabel(tr("Send the message to the current chat target instead?")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // The box's OK and Cancel buttons become the dialog's default and cancel buttons.
    SetDefaultButtons(buttons->button(QDialogButtonBox::Ok),
                      buttons->button(QDialogButtonBox::Cancel));
}

void CMisGeekDialog::SetUserName(const QString& name) {
    fUser->setText(name);
}

void RegisterChatDialogs(CWindowRegistry& registry) {
    registry.RegisterDialog(CMisGeekDialog::kDialogID, [](CCommander* superCommander) {
        return new CMisGeekDialog(superCommander);
    });
}
