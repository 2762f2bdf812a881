#pragma once

#include <QDialog>

#include "framework/CCommander.h"
#include "framework/LBroadcaster.h"

class QAbstractButton;
class QDialogButtonBox;
class QAbstractSlider;
class QComboBox;
class QLineEdit;

// A dialog window whose controls broadcast their messages through the dialog, so one
// listener (usually a CDialogHandler, or the window that owns the dialog) hears them all.
// OK broadcasts 900 and Cancel 901; the Escape key and the close box count as Cancel. The
// dialog never closes itself on these: whoever runs it decides.
class CDialogBox : public QDialog, public LBroadcaster, public CCommander {
    Q_OBJECT

public:
    explicit CDialogBox(CCommander* superCommander, QWidget* parent = nullptr);

    // Controls broadcast through the dialog (see ControlBinding.h).
    void BindButton(QAbstractButton* button, MessageT message);
    void BindSlider(QAbstractSlider* slider, MessageT message);
    void BindPopup(QComboBox* popup, MessageT message);
    void BindEditField(QLineEdit* field, MessageT message);

    // The buttons that answer OK (900) and Cancel (901); the OK button becomes the default.
    void SetDefaultButtons(QAbstractButton* ok, QAbstractButton* cancel);
    // A button box with OK ('OKAY', the default, 900) and Cancel ('CNCL', 901); the caller
    // places it.
    QDialogButtonBox* MakeOkCancelButtons();

    void accept() override;
    void reject() override;

protected:
    // An alert (see Accessibility.h) is announced each time it shows.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
