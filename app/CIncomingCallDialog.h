#pragma once

#include <cstdint>
#include <string_view>

#include "framework/CDialogBox.h"

class QLabel;
class QLineEdit;

// Dialog 150: somebody calls us directly. 'NAME' the caller's name, 'ADDR' its address,
// 'DCTX' and 'DCRX' the rates (kbit/s) to talk at if we accept. The buttons answer 'ACCP',
// 'DENY' (and never ask about this name again) and 'IGNR'; Escape and the close box answer
// Cancel (901), which counts as no decision. Main thread only.
class CIncomingCallDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 150;
    static constexpr MessageT kMessageAccept = MessageT(0x41434350);  // 'ACCP'
    static constexpr MessageT kMessageDeny = MessageT(0x44454E59);    // 'DENY'
    static constexpr MessageT kMessageIgnore = MessageT(0x49474E52);  // 'IGNR'

    explicit CIncomingCallDialog(CCommander* superCommander);

    // The caller's name (Mac Roman), address (network order) and the rates to offer.
    void SetUp(std::string_view name, uint32_t address, int transmitKbps, int receiveKbps);
    // The rates as the user left them; a field that is not a rate keeps what was offered.
    int GetTransmitKbps() const;
    int GetReceiveKbps() const;

private:
    QLabel* fName;
    QLabel* fAddress;
    QLineEdit* fTransmit;
    QLineEdit* fReceive;
    int fOfferedTransmit = 0;
    int fOfferedReceive = 0;
};
