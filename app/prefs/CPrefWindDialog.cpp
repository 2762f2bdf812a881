#include "app/prefs/CPrefDialog.h"
#include "app/prefs/CPrefWind.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"

bool CPrefWind::DoPreferences(CCommander* commander) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    if (!registry.HasDialog(CPrefDialog::kDialogID))
        CPrefDialog::Register(registry);
    return DoPreferences(commander, registry, CRepeaterLoop::Main());
}

bool CPrefWind::DoPreferences(CCommander* commander, const CWindowRegistry& registry,
                              CRepeaterLoop& repeaters) {
    preferences_t snapshot;
    GetCurrentPrefs(&snapshot);
    CDialogHandler handler(CPrefDialog::kDialogID, commander, registry, repeaters);
    auto* dialog = dynamic_cast<CPrefDialog*>(handler.GetDialog());
    if (!dialog)
        return false;
    dialog->SetAllFields(snapshot);
    for (;;) {
        switch (handler.DoDialog()) {
            case kMessageOK: {
                if (!dialog->CheckPacketSize())
                    break;
                preferences_t chosen;
                GetCurrentPrefs(&chosen);
                dialog->GetAllFields(&chosen);
                RevertPrefs(&chosen);
                SavePreferences();
                return true;
            }
            case kMessageCancel:
                RevertPrefs(&snapshot);
                return false;
            case CPrefDialog::kDefaultsMessage:
                dialog->RestoreDefaults();
                break;
            case CPrefDialog::kFlagMessage:
                dialog->ChooseFlag();
                break;
            case CPrefDialog::kLogViewerMessage:
                dialog->ChooseLogViewer();
                break;
            default:
                break;
        }
    }
}
