#pragma once

#include <cstdint>
#include <vector>

#include "framework/CDialogBox.h"
#include "framework/LListener.h"
#include "session/ControlMessage.h"
#include "session/NetUtils.h"

class QLineEdit;
class QListWidget;

// Dialog 136: the conferences a reflector offers. 'LIST' shows their descriptions; choosing
// a row ('LIST' is broadcast) puts its ID into the field 'CIDN', which the user may still edit.
// OK (900) joins the conference of the field; Cancel (901) gives up the connection. Main
// thread only.
class CConfID : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 136;
    static constexpr MessageT kMessageList = MessageT(0x4C495354);  // 'LIST'

    explicit CConfID(CCommander* superCommander);

    // Asks the reflector at `address` (network order) `port` for its list, from our
    // `bindAddress`, calling `idle` while it waits; fills the dialog with it and `currentId`.
    // 0, or -1 when no list came or it is empty (the dialog is not to be shown then), or
    // `idle`'s nonzero result.
    int Setup(uint32_t address, uint16_t port, uint32_t bindAddress, uint16_t currentId,
              idle_func_t idle, void* argument);
    void Fill(std::vector<conference_t> conferences, uint16_t currentId);
    // True when the dialog is finished: 0 goes on, 'LIST' copies the chosen row's ID into
    // the field and goes on, any other message finishes.
    bool DoMessage(MessageT message);
    uint16_t GetConfID() const;

private:
    std::vector<conference_t> fConferences;
    QListWidget* fList;
    QLineEdit* fID;
};

// Runs the conference choice of a start that is not quick: 0 goes on with `*conferenceId`
// (the chosen one, or the stored one when the reflector offers no list), nonzero cancels.
int ChooseConference(CCommander* superCommander, uint32_t address, uint16_t port,
                     uint32_t bindAddress, uint16_t* conferenceId, idle_func_t idle,
                     void* argument);
