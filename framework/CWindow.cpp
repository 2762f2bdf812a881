/*
 * The Bind methods pass the window as both broadcaster and connection context to the
 * ControlBinding functions, so control messages go out through the window and the connections end
 * with it. Close (4) is handled here and every other command goes to CCommander. Closing either
 * follows Qt's usual path or, when fHideOnClose is set, only hides the window.
 */
#include "framework/CWindow.h"

#include <QCloseEvent>

#include "framework/Accessibility.h"
#include "framework/ControlBinding.h"

CWindow::CWindow(CCommander* superCommander, QWidget* parent)
    : QWidget(parent, Qt::Window), CCommander(superCommander) {
    InstallWindowAccessibility();
}

void CWindow::BindButton(QAbstractButton* button, MessageT message) {
    ::BindButton(*this, this, button, message);
}

void CWindow::BindSlider(QAbstractSlider* slider, MessageT message) {
    ::BindSlider(*this, this, slider, message);
}

void CWindow::BindPopup(QComboBox* popup, MessageT message) {
    ::BindPopup(*this, this, popup, message);
}

void CWindow::BindEditField(QLineEdit* field, MessageT message) {
    ::BindEditField(*this, this, field, message);
}

bool CWindow::ObeyCommand(CommandT command, void* parameter) {
    if (command != kCommandClose)
        return CCommander::ObeyCommand(command, parameter);
    // close() sends closeEvent, which chooses between closing and hiding.
    close();
    return true;
}

void CWindow::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                std::string& name) {
    if (command != kCommandClose) {
        CCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    }
    // For Close only `enabled` is set; the mark and name keep whatever the caller passed in.
    enabled = true;
}

void CWindow::closeEvent(QCloseEvent* event) {
    if (!fHideOnClose) {
        QWidget::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window alive, and hide() only takes it off the screen.
    event->ignore();
    hide();
}
