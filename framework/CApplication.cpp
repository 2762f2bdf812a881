/*
 * Runs the program's event loop and answers the application-level commands. Run clears the quit
 * flag and calls the subclass's Initialize. It starts the repeater timer and blocks in
 * QApplication::exec, with termination signals routed to SendQuitRequest only for as long as exec
 * runs. A quit request is queued on the event loop object, so DoQuit runs after the current event.
 */
#include "framework/CApplication.h"

#include <QApplication>

#include "framework/CTerminationSignals.h"

// The menu and key routers get this object as their last target, used when neither the focused
// widget nor the window has a commander.
CApplication::CApplication(CRepeaterLoop& repeaters)
    : fEventLoop(repeaters), fMenuCommands(*this), fKeyCommands(*this) {}

CApplication::~CApplication() = default;

int CApplication::Run() {
    // Cleared so that a later Run can be quit even after an earlier run was.
    fQuitRequested = false;
    Initialize();
    fEventLoop.Start();
    // A termination signal quits like the Quit command, so nothing is lost.
    CTerminationSignals terminationSignals([this] { SendQuitRequest(); });
    const int result = QApplication::exec();
    fEventLoop.Stop();
    return result;
}

bool CApplication::ObeyCommand(CommandT command, void* parameter) {
    switch (command) {
        case kCommandAbout:
            ShowAboutBox();
            return true;
        case kCommandQuit:
            SendQuitRequest();
            return true;
        case kCommandPreferences:
            DoPreferences();
            return true;
        default:
            // Other commands go to the supercommander; at the top of the chain they report not
            // handled.
            return CCommander::ObeyCommand(command, parameter);
    }
}

void CApplication::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark,
                                     uint16_t& mark, std::string& name) {
    switch (command) {
        case kCommandAbout:
        case kCommandQuit:
        case kCommandPreferences:
            enabled = true;
            return;
        default:
            CCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
}

void CApplication::SendQuitRequest() {
    // Several requests before the first is answered quit once.
    if (fQuitRequested)
        return;
    fQuitRequested = true;
    // Queued, so DoQuit runs from the event loop and not inside the caller's own stack.
    QMetaObject::invokeMethod(
        &fEventLoop, [this] { DoQuit(); }, Qt::QueuedConnection);
}

void CApplication::DoQuit() {
    QCoreApplication::quit();
}
