/*
 * Picks the store behind CPref's static calls: an installed one, or else one made on first use
 * from the configuration folder. gStoreLock guards only that choice, not the use of the returned
 * reference.
 */
#include "settings/CPref.h"

#include <memory>
#include <mutex>

#include "foundation/AppPaths.h"

namespace {

std::mutex gStoreLock;
CPrefStore* gInstalled = nullptr;
std::unique_ptr<CPrefStore> gOwn;

}  // namespace

void CPref::SetStore(CPrefStore* store) {
    std::lock_guard<std::mutex> guard(gStoreLock);
    gInstalled = store;
    // Installing any store frees the own one without syncing it.
    gOwn.reset();
}

CPrefStore& CPref::Store() {
    std::lock_guard<std::mutex> guard(gStoreLock);
    if (gInstalled)
        return *gInstalled;
    if (!gOwn) {
        std::string folder = AppFolderPath(AppFolder::kConfig);
        // Without a folder the store lives in memory only (its Sync fails).
        gOwn =
            std::make_unique<CPrefStore>(folder.empty() ? std::string() : folder + "/zorvi.plist");
    }
    return *gOwn;
}
