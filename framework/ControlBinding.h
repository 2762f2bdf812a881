#pragma once

#include "framework/FrameworkTypes.h"

class LBroadcaster;
class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLineEdit;
class QObject;

// Makes a Qt control broadcast a message through a window's broadcaster, the way the
// program's controls talk to their window. `context` (the window) bounds the connection's
// life.

// A click broadcasts `message` with the button's checked state (1 or 0).
void BindButton(LBroadcaster& broadcaster, QObject* context, QAbstractButton* button,
                MessageT message);
// A change of value broadcasts `message` with the new value.
void BindSlider(LBroadcaster& broadcaster, QObject* context, QAbstractSlider* slider,
                MessageT message);
// A choice broadcasts `message` with the chosen item's number (1 is the first).
void BindPopup(LBroadcaster& broadcaster, QObject* context, QComboBox* popup, MessageT message);
// Finishing an edit (Return, or leaving the field) broadcasts `message` with 0.
void BindEditField(LBroadcaster& broadcaster, QObject* context, QLineEdit* field, MessageT message);
