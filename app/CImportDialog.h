#pragma once

#include <string>

#include "framework/CDialogBox.h"

class QCheckBox;
class QLineEdit;

// Dialog 139: import reflectors from a file ('IMPF') or from a web list at the address in
// 'SURL' ('IMPR'); 'OVWR' asks for existing entries to be replaced. Cancel answers 901.
class CImportDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 139;

    explicit CImportDialog(CCommander* superCommander);

    bool GetOverwrite() const;
    // The address typed, UTF-8 (web addresses are ASCII).
    std::string GetURL() const;

private:
    QLineEdit* fURL;
    QCheckBox* fOverwrite;
};
