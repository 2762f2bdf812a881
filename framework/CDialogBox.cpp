/*
 * Routes a dialog's controls and its standard closing paths into its broadcaster. Bound controls
 * broadcast through the dialog. Accept, reject and the close box broadcast OK or Cancel instead of
 * closing the dialog. Building the dialog installs the accessibility factory, and showing it
 * announces an alert, so a dialog marked as one is read out when it appears.
 */
#include "framework/CDialogBox.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>

#include "framework/Accessibility.h"
#include "framework/ControlBinding.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

CDialogBox::CDialogBox(CCommander* superCommander, QWidget* parent)
    : QDialog(parent), CCommander(superCommander) {
    InstallWindowAccessibility();
}

void CDialogBox::BindButton(QAbstractButton* button, MessageT message) {
    ::BindButton(*this, this, button, message);
}

void CDialogBox::BindSlider(QAbstractSlider* slider, MessageT message) {
    ::BindSlider(*this, this, slider, message);
}

void CDialogBox::BindPopup(QComboBox* popup, MessageT message) {
    ::BindPopup(*this, this, popup, message);
}

void CDialogBox::BindEditField(QLineEdit* field, MessageT message) {
    ::BindEditField(*this, this, field, message);
}

void CDialogBox::SetDefaultButtons(QAbstractButton* ok, QAbstractButton* cancel) {
    if (ok) {
        BindButton(ok, kMessageOK);
        // Only a QPushButton can be a default button; any other button is bound but not made the
        // default.
        if (auto* push = qobject_cast<QPushButton*>(ok))
            push->setDefault(true);
    }
    if (cancel)
        BindButton(cancel, kMessageCancel);
}

QDialogButtonBox* CDialogBox::MakeOkCancelButtons() {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    SetPaneID(ok, FourCC("OKAY"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    SetPaneID(cancel, FourCC("CNCL"));
    SetDefaultButtons(ok, cancel);
    return buttons;
}

void CDialogBox::accept() {
    // Overrides QDialog::accept without calling it, so Return on the default button broadcasts OK
    // while the dialog stays shown and no result code is set.
    BroadcastMessage(kMessageOK, 0);
}

void CDialogBox::reject() {
    // Escape reaches reject, which broadcasts Cancel and likewise leaves the dialog shown.
    BroadcastMessage(kMessageCancel, 0);
}

void CDialogBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base handler, so the event refers to a window that is already shown.
    AnnounceAlert(this);
}

void CDialogBox::closeEvent(QCloseEvent* event) {
    // Ignored, so the window stays open; the listener decides whether to close it.
    event->ignore();
    BroadcastMessage(kMessageCancel, 0);
}
