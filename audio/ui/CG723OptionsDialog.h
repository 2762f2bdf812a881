#pragma once

#include "audio/g723/g723.h"
#include "framework/CDialogBox.h"

class QCheckBox;

// Dialog 154: the G.723.1 sending options, a check box each (USHP high-pass filter, USPF
// postfilter, USVX silence compression).
class CG723OptionsDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 154;

    explicit CG723OptionsDialog(CCommander* superCommander);
    void SetOptions(const g723_options_t& options);
    g723_options_t GetOptions() const;

private:
    QCheckBox* fHighPass;
    QCheckBox* fPostFilter;
    QCheckBox* fSilence;
};
