/*
 * Fills the shared window registry with factories that build each application dialog from its
 * number. Each factory creates its dialog under the commander it is given. Chat's dialogs and the
 * speech window register themselves next. Five more numbers all map to the one generic message
 * dialog.
 */
#include "app/AppResources.h"

#include "app/CAboutBox.h"
#include "app/CAddressMismatchDialog.h"
#include "app/CConfID.h"
#include "app/CConnectDialog.h"
#include "app/CImportDialog.h"
#include "app/CIncomingCallDialog.h"
#include "app/CMessageDialog.h"
#include "chat/dialogs/CChatSpeechWind.h"
#include "chat/ui/CMisGeekDialog.h"
#include "framework/CWindowRegistry.h"

void RegisterAppWindows() {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    registry.RegisterDialog(CConnectDialog::kDialogID,
                            [](CCommander* super) { return new CConnectDialog(super); });
    registry.RegisterDialog(CAboutBox::kDialogID,
                            [](CCommander* super) { return new CAboutBox(super); });
    registry.RegisterDialog(CAddressMismatchDialog::kDialogID,
                            [](CCommander* super) { return new CAddressMismatchDialog(super); });
    registry.RegisterDialog(CImportDialog::kDialogID,
                            [](CCommander* super) { return new CImportDialog(super); });
    registry.RegisterDialog(CConfID::kDialogID,
                            [](CCommander* super) { return new CConfID(super); });
    registry.RegisterDialog(CIncomingCallDialog::kDialogID,
                            [](CCommander* super) { return new CIncomingCallDialog(super); });
    RegisterChatDialogs(registry);
    CChatSpeechWind::Register(registry);
    // A reflector's message, a notice, the fetch error, the fetch notice and the newer
    // version's offer.
    for (ResIDT id : {ResIDT(129), ResIDT(158), ResIDT(140), ResIDT(147), ResIDT(152)}) {
        registry.RegisterDialog(id, [](CCommander* super) { return new CMessageDialog(super); });
    }
}
