#pragma once

#include "audio/CBandwidthWarner.h"
#include "framework/CDialogBox.h"

class QLabel;

// Dialog 156, an alert: the chosen codec needs more than the session may send, so nothing is
// sent until the limit or the codec changes. OK closes it.
class CBandwidthDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 156;

    explicit CBandwidthDialog(CCommander* superCommander);
    void SetWarning(const audio_bandwidth_warning_t& warning);
    QString Text() const;

private:
    QLabel* fText;
};
