#include "app/AppResources.h"

#include "app/CConnectDialog.h"
#include "app/CMessageDialog.h"
#include "framework/CWindowRegistry.h"

void RegisterAppWindows() {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    registry.RegisterDialog(CConnectDialog::kDialogID,
                            [](CCommander* super) { return new CConnectDialog(super); });
    for (ResIDT id : {CMessageDialog::kTimedDialogID, CMessageDialog::kNoticeDialogID}) {
        registry.RegisterDialog(id, [](CCommander* super) { return new CMessageDialog(super); });
    }
}
