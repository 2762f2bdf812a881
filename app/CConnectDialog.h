#pragma once

#include <string_view>

#include "framework/CDialogBox.h"

class QLabel;
class QProgressBar;

// Dialog 137: the progress of a connection attempt. 'DESC' the reflector's description,
// 'HOST' its host, 'TIME' the seconds left, 'PROG' the seconds gone; Cancel answers 901.
class CConnectDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 137;

    explicit CConnectDialog(CCommander* superCommander);

    void SetUp(std::string_view description, std::string_view host, int timeoutSeconds);
    // Shows `seconds` gone of the time-out; false when it already showed them.
    bool ShowElapsed(int seconds);

private:
    QLabel* fDescription;
    QLabel* fHost;
    QLabel* fTimeLeft;
    QProgressBar* fProgress;
    int fTimeout = 0;
};
