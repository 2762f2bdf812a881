/*
 * Runs the modal preferences dialog over a preference block and reports whether the user accepted
 * it. The short overload registers the dialog in the resource registry the first time it is
 * needed, then uses the main repeater loop. The long overload keeps a snapshot of the values,
 * fills the fields from it, and handles dialog messages in a loop until OK or Cancel. OK saves the
 * block, and Cancel puts the snapshot back.
 */
#include "app/prefs/CPrefDialog.h"
#include "app/prefs/CPrefWind.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "settings/CPref.h"
#include "settings/CPrefBlock.h"
#include "settings/CPreferences.h"

bool CPrefWind::DoPreferences(CCommander* commander, CPrefBlock& block) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    if (!registry.HasDialog(CPrefDialog::kDialogID))
        CPrefDialog::Register(registry);
    return DoPreferences(commander, block, registry, CRepeaterLoop::Main());
}

bool CPrefWind::DoPreferences(CCommander* commander, CPrefBlock& block,
                              const CWindowRegistry& registry, CRepeaterLoop& repeaters) {
    const preferences_t snapshot = block.Values();
    CDialogHandler handler(CPrefDialog::kDialogID, commander, registry, repeaters);
    auto* dialog = dynamic_cast<CPrefDialog*>(handler.GetDialog());
    // Without the dialog, nothing has been changed yet, so returning false leaves the block as it
    // was.
    if (!dialog)
        return false;
    dialog->SetAllFields(snapshot);
    for (;;) {
        switch (handler.DoDialog()) {
            case kMessageOK: {
                // A failed packet-size check only leaves the switch, so the dialog stays open for
                // correction.
                if (!dialog->CheckPacketSize())
                    break;
                preferences_t chosen = block.Values();
                dialog->GetAllFields(&chosen);
                block.SetValues(chosen);
                CPreferences legacy;
                block.Save(CPref::Store(), legacy);
                return true;
            }
            case kMessageCancel:
                // The snapshot undoes any change made to the block while the dialog ran, such as
                // one made when defaults were restored.
                block.SetValues(snapshot);
                return false;
            case CPrefDialog::kDefaultsMessage:
                dialog->RestoreDefaults(block);
                break;
            case CPrefDialog::kFlagMessage:
                dialog->ChooseFlag();
                break;
            case CPrefDialog::kLogViewerMessage:
                dialog->ChooseLogViewer();
                break;
            // Other messages keep the dialog running.
            default:
                break;
        }
    }
}
