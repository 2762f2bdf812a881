#pragma once

#include "framework/CDialogBox.h"

class QLabel;
class CWindowRegistry;

// Dialog 163: the private addressee typed in the chat input is not in the conference. OK
// sends the line to the current chat target anyway, Cancel drops it. The name is shown in
// the USER pane.
class CMisGeekDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 163;

    explicit CMisGeekDialog(CCommander* superCommander);
    void SetUserName(const QString& name);

private:
    QLabel* fUser;
};

// Registers the chat window's dialogs in `registry`.
void RegisterChatDialogs(CWindowRegistry& registry);
