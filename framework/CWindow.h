#pragma once

#include <QWidget>

#include "framework/CCommander.h"
#include "framework/LBroadcaster.h"

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLineEdit;

// A modeless window of the program: a commander in the chain (its panes below it, the
// application above) whose controls broadcast their messages through it, so the window, or
// anyone it adds as a listener, hears them. It obeys Close (4). A window that must survive
// closing (the main window, the chat window) hides instead.
class CWindow : public QWidget, public LBroadcaster, public CCommander {
    Q_OBJECT

public:
    static constexpr CommandT kCommandClose = 4;

    explicit CWindow(CCommander* superCommander, QWidget* parent = nullptr);

    // Controls broadcast through the window (see ControlBinding.h).
    void BindButton(QAbstractButton* button, MessageT message);
    void BindSlider(QAbstractSlider* slider, MessageT message);
    void BindPopup(QComboBox* popup, MessageT message);
    void BindEditField(QLineEdit* field, MessageT message);

    void SetHideOnClose(bool hide) { fHideOnClose = hide; }
    bool GetHideOnClose() const { return fHideOnClose; }

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool fHideOnClose = false;
};
