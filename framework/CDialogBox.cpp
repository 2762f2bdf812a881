#include "framework/CDialogBox.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

CDialogBox::CDialogBox(CCommander* superCommander, QWidget* parent)
    : QDialog(parent), CCommander(superCommander) {}

void CDialogBox::BindButton(QAbstractButton* button, MessageT message) {
    connect(button, &QAbstractButton::clicked, this,
            [this, message](bool checked) { BroadcastMessage(message, checked ? 1 : 0); });
}

void CDialogBox::BindSlider(QAbstractSlider* slider, MessageT message) {
    connect(slider, &QAbstractSlider::valueChanged, this,
            [this, message](int value) { BroadcastMessage(message, value); });
}

void CDialogBox::BindPopup(QComboBox* popup, MessageT message) {
    connect(popup, &QComboBox::activated, this,
            [this, message](int index) { BroadcastMessage(message, index + 1); });
}

void CDialogBox::BindEditField(QLineEdit* field, MessageT message) {
    connect(field, &QLineEdit::editingFinished, this,
            [this, message] { BroadcastMessage(message, 0); });
}

void CDialogBox::SetDefaultButtons(QAbstractButton* ok, QAbstractButton* cancel) {
    if (ok) {
        BindButton(ok, kMessageOK);
        if (auto* push = qobject_cast<QPushButton*>(ok))
            push->setDefault(true);
    }
    if (cancel)
        BindButton(cancel, kMessageCancel);
}

void CDialogBox::accept() {
    BroadcastMessage(kMessageOK, 0);
}

void CDialogBox::reject() {
    BroadcastMessage(kMessageCancel, 0);
}

void CDialogBox::closeEvent(QCloseEvent* event) {
    event->ignore();
    BroadcastMessage(kMessageCancel, 0);
}
