#pragma once

#include <functional>

#include "framework/FrameworkTypes.h"
#include "framework/LListener.h"

class CCommander;
class CDialogBox;
class CRepeaterLoop;
class CWindowRegistry;

// Runs a modal dialog: built from its number with the opening commander above it, shown at
// once, and deleted with the handler. The caller turns the loop with DoDialog until it gets
// 900 (OK) or 901 (Cancel), passing other messages to its own handling:
//
//     CDialogHandler handler(145, this);
//     for (;;) {
//         MessageT message = handler.DoDialog();
//         if (message == kMessageOK || message == kMessageCancel) break;
//         ...
//     }
class CDialogHandler : public LListener {
public:
    CDialogHandler(ResIDT dialogID, CCommander* superCommander);
    CDialogHandler(ResIDT dialogID, CCommander* superCommander, const CWindowRegistry& registry,
                   CRepeaterLoop& repeaters);
    ~CDialogHandler() override;
    CDialogHandler(const CDialogHandler&) = delete;
    CDialogHandler& operator=(const CDialogHandler&) = delete;

    // Null when no dialog of that number could be built.
    CDialogBox* GetDialog() const { return fDialog; }

    // Runs one pass of the loop (events, then the repeaters) and returns the last message a
    // control of the dialog broadcast since the previous call, 0 if none. A dialog that
    // could not be built answers Cancel, so the caller's loop ends.
    MessageT DoDialog();
    // Turns the loop until OK (900) or Cancel (901) and returns which, passing every other
    // message to `other` (if given).
    MessageT RunUntilAnswered(const std::function<void(MessageT)>& other = {});

    void ListenToMessage(MessageT message, intptr_t parameter) override;

private:
    CRepeaterLoop& fRepeaters;
    CDialogBox* fDialog = nullptr;
    MessageT fLastMessage = 0;
};
