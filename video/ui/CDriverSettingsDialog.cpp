/*
 * Builds and runs the check-box dialog that comes before the source or compressor settings. Run
 * registers the dialog on first use, creates it through CDialogHandler on the main loop, sets the
 * caller's title and blocks until it is answered; only OK writes the check box to *defaults.
 */
#include "video/ui/CDriverSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

void CDriverSettingsDialog::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(kDialogID, [](CCommander* superCommander) {
        return new CDriverSettingsDialog(superCommander);
    });
}

bool CDriverSettingsDialog::Run(CCommander* superCommander, const QString& title, bool* defaults) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // Registering here lets Run work even if nothing registered the dialog beforehand.
    if (!registry.HasDialog(kDialogID))
        Register(registry);
    CDialogHandler handler(kDialogID, superCommander, registry, CRepeaterLoop::Main());
    auto* dialog = dynamic_cast<CDriverSettingsDialog*>(handler.GetDialog());
    // A dialog that is not this class gives false, as if cancelled.
    if (!dialog)
        return false;
    dialog->SetTitle(title);
    // Any answer but OK leaves *defaults untouched.
    if (handler.RunUntilAnswered() != kMessageOK)
        return false;
    *defaults = dialog->UseDefaults();
    return true;
}

CDriverSettingsDialog::CDriverSettingsDialog(CCommander* superCommander)
    : CDialogBox(superCommander) {
    setWindowTitle(tr("Settings"));  // the caller names what they are for
    fText = new QLabel(tr("OK opens the settings. To forget the stored settings and go back to "
                          "how they were at first, tick the box."),
                       this);
    fText->setWordWrap(true);
    fDefaults = new QCheckBox(tr("&Use the defaults"), this);
    SetPaneID(fDefaults, FourCC("DFLT"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fText);
    layout->addWidget(fDefaults);
    layout->addWidget(MakeOkCancelButtons());
}

void CDriverSettingsDialog::SetTitle(const QString& title) {
    setWindowTitle(title);
}

bool CDriverSettingsDialog::UseDefaults() const {
    return fDefaults->isChecked();
}
