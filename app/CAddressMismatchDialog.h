#pragma once

#include <cstdint>
#include <string_view>

#include "framework/CDialogBox.h"

class QLabel;

// Dialog 144: the reflector knows us by another address than ours. 'LOCL' our public
// address, 'EXTN' the address the reflector reported, 'REFL' the reflector's description.
// OK (900) makes the reported address ours for the next session; either answer ends this one.
class CAddressMismatchDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 144;

    explicit CAddressMismatchDialog(CCommander* superCommander);

    // Addresses in network order; the description as Mac Roman bytes.
    void SetUp(uint32_t publicAddress, uint32_t reportedAddress, std::string_view reflector);

private:
    QLabel* fLocal;
    QLabel* fExternal;
    QLabel* fReflector;
};
