#pragma once

class QLabel;
class QWidget;

// What assistive technology (a screen reader over AT-SPI) is told about our windows.
// Qt describes a plain widget used as a top-level window as a "filler"; our factory says
// "window" for every CWindow, and "dialog" or "alert" for every CDialogBox. Main thread only.

// Installs the factory once; windows and dialogs call it when they are made.
void InstallWindowAccessibility();

// Marks `dialog` as an alert whose message is `text`: it is announced when shown and a
// screen reader reads the text with the title.
void MarkAsAlert(QWidget* dialog, QLabel* text);
// True when the dialog was marked as an alert.
bool IsAlert(const QWidget* dialog);
// Tells assistive technology that an alert just appeared (call once it is shown).
void AnnounceAlert(QWidget* dialog);
