/*
 * Builds a dialog from the registry, listens to it and turns the event loop by hand, so a caller
 * can poll for messages. Each broadcast overwrites fLastMessage. DoDialog returns it and clears it
 * after one pass. RunUntilAnswered repeats DoDialog until OK or Cancel. The handler owns the
 * dialog and deletes it when it is destroyed.
 */
#include "framework/CDialogHandler.h"

#include "foundation/CRepeater.h"
#include "framework/CDialogBox.h"
#include "framework/CEventLoop.h"
#include "framework/CWindowRegistry.h"

namespace {
// How long one DoDialog waits for an event before it runs the repeaters anyway.
constexpr int kDialogWaitTicks = 2;
}  // namespace

// Delegates, using the program's resource registry and the main repeater loop.
CDialogHandler::CDialogHandler(ResIDT dialogID, CCommander* superCommander)
    : CDialogHandler(dialogID, superCommander, CWindowRegistry::Resources(),
                     CRepeaterLoop::Main()) {}

CDialogHandler::CDialogHandler(ResIDT dialogID, CCommander* superCommander,
                               const CWindowRegistry& registry, CRepeaterLoop& repeaters)
    : fRepeaters(repeaters), fDialog(registry.CreateDialog(dialogID, superCommander)) {
    if (!fDialog)
        return;
    fDialog->AddListener(this);
    // While the dialog is shown, the program's other windows take no input, yet the repeaters
    // still run in every DoDialog pass.
    fDialog->setWindowModality(Qt::ApplicationModal);
    fDialog->show();
}

CDialogHandler::~CDialogHandler() {
    delete fDialog;
}

MessageT CDialogHandler::DoDialog() {
    if (!fDialog)
        return kMessageCancel;
    // Waits at most 2 ticks for an event (2 × 1000 / 60, rounded down to 33 ms), then runs the
    // repeaters.
    CEventLoop::RunOnePass(fRepeaters, kDialogWaitTicks);
    // Only the last message survives: if two controls broadcast in one pass, the earlier message
    // is lost.
    const MessageT message = fLastMessage;
    fLastMessage = 0;
    return message;
}

void CDialogHandler::ListenToMessage(MessageT message, intptr_t parameter) {
    fLastMessage = message;
}

MessageT CDialogHandler::RunUntilAnswered(const std::function<void(MessageT)>& other) {
    for (;;) {
        const MessageT message = DoDialog();
        if (message == kMessageOK || message == kMessageCancel)
            return message;
        // A message of 0 means the pass brought nothing, so it is not passed on.
        if (message != 0 && other)
            other(message);
    }
}
