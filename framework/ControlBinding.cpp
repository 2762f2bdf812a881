/*
 * Connects Qt control signals to lambdas that call BroadcastMessage, each with the message and one
 * integer taken from the signal. The broadcaster is captured by reference, so it must outlive the
 * connection. Passing the broadcaster's own object as context, as CWindow does, removes the
 * connection when that object is destroyed.
 */
#include "framework/ControlBinding.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>

#include "framework/LBroadcaster.h"

void BindButton(LBroadcaster& broadcaster, QObject* context, QAbstractButton* button,
                MessageT message) {
    // clicked carries the checked state, so a button that cannot be checked always sends 0.
    QObject::connect(button, &QAbstractButton::clicked, context, [&broadcaster, message](bool on) {
        broadcaster.BroadcastMessage(message, on ? 1 : 0);
    });
}

void BindSlider(LBroadcaster& broadcaster, QObject* context, QAbstractSlider* slider,
                MessageT message) {
    // valueChanged also fires on setValue from code; StopBroadcasting silences such changes.
    QObject::connect(
        slider, &QAbstractSlider::valueChanged, context,
        [&broadcaster, message](int value) { broadcaster.BroadcastMessage(message, value); });
}

void BindPopup(LBroadcaster& broadcaster, QObject* context, QComboBox* popup, MessageT message) {
    // activated follows a user choice, not setCurrentIndex. The 0-based index is shifted, so the
    // first item broadcasts 1.
    QObject::connect(popup, &QComboBox::activated, context, [&broadcaster, message](int index) {
        broadcaster.BroadcastMessage(message, index + 1);
    });
}

void BindEditField(LBroadcaster& broadcaster, QObject* context, QLineEdit* field,
                   MessageT message) {
    QObject::connect(field, &QLineEdit::editingFinished, context,
                     [&broadcaster, message] { broadcaster.BroadcastMessage(message, 0); });
}
