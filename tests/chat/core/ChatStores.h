#pragma once

#include <memory>
#include <string>

#include "foundation/AppPaths.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"
#include "tests/support/TempHome.h"

// Both settings stores in a private home, reopened at will as a new start of the program
// would open them.
class ChatStores {
public:
    ChatStores() { Reopen(); }

    void Reopen() {
        if (fStore)
            fStore->Sync();
        fLegacy.reset();
        fStore.reset();
        MakeFolders(fHome.Config());
        fStore = std::make_unique<CPrefStore>(fHome.Config() + "/zorvi.plist");
        fLegacy = std::make_unique<CPreferences>(fHome.Config() + "/Settings");
    }

    CPrefStore& Store() { return *fStore; }
    CPreferences& Legacy() { return *fLegacy; }
    const TempHome& Home() const { return fHome; }

private:
    TempHome fHome;
    std::unique_ptr<CPrefStore> fStore;
    std::unique_ptr<CPreferences> fLegacy;
};
