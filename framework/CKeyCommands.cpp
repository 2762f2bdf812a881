/*
 * Filters the key presses of watched windows and turns each one into a CKeyPress for the nearest
 * commander, so keys that no pane took enter the command chain. The filter returns the chain's
 * answer, and Qt stops the event when that answer is true.
 */
#include "framework/CKeyCommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "framework/CCommander.h"
#include "framework/CMenuCommands.h"

CKeyCommands::CKeyCommands(CCommander& application, QObject* parent)
    : QObject(parent), fApplication(application) {}

void CKeyCommands::Watch(QWidget* window) {
    if (window)
        window->installEventFilter(this);
}

bool CKeyCommands::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window itself only when no pane inside it accepted it.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window)
        return false;
    // Starts at the focused widget's nearest commander ancestor, so a pane's commander sees the
    // key before its window does.
    CCommander* target = CommanderForWidget(QApplication::focusWidget());
    if (!target)
        target = CommanderForWidget(window);
    if (!target)
        target = &fApplication;

    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    CKeyPress keyPress;
    keyPress.key = keyEvent->key();
    // The modifiers are kept as Qt's raw flag bits.
    keyPress.modifiers = uint32_t(keyEvent->modifiers().toInt());
    keyPress.text = keyEvent->text().toStdString();
    // True consumes the event; false lets the window handle it as usual.
    return target->HandleKeyPress(keyPress);
}
