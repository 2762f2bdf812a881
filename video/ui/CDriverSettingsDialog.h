#pragma once

#include <QString>

#include "framework/CDialogBox.h"

class QCheckBox;
class CWindowRegistry;

// Dialog 157, the way into the settings of the video source or of the compressor: OK goes on
// to them, or, with "use the defaults" (DFLT) ticked, forgets what was stored instead. Main
// thread only.
class CDriverSettingsDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 157;

    static void Register(CWindowRegistry& registry);
    // Runs the dialog titled `title`; true on OK, with `*defaults` the check box.
    static bool Run(CCommander* superCommander, const QString& title, bool* defaults);

    explicit CDriverSettingsDialog(CCommander* superCommander);
    void SetTitle(const QString& title);
    bool UseDefaults() const;

private:
    QCheckBox* fDefaults = nullptr;
    class QLabel* fText = nullptr;
};
