/*
 * Compares a codec selection's needed rate with the session's send limit. A shortfall is stored
 * under its own lock before ShowPending tries to show it, so a warning raised while a guarded lock
 * is held waits for a later ShowPending call.
 */
#include "audio/CBandwidthWarner.h"

#include <cstdint>

#include "audio/AudioCodecIds.h"

bool CheckBandwidth(bool hasSession, int maxSendKbps, int codecSelection) {
    if (!hasSession)
        return true;
    // The limit is scaled by 1000 in 64 bits, so a large kbps value cannot overflow, to match
    // GetCodecbandwidth's unit.
    return int64_t(maxSendKbps) * 1000 >= GetCodecbandwidth(codecSelection);
}

int CBandwidthWarner::WarnBandwidth(bool hasSession, int maxSendKbps, int codecSelection) {
    if (!hasSession)
        return 0;
    if (CheckBandwidth(hasSession, maxSendKbps, codecSelection))
        return 1;
    {
        CStMutex guard(fPendingLock);
        fPending = true;
        fPendingWarning = {codecSelection, GetCodecbandwidth(codecSelection) / 1000, maxSendKbps};
    }
    ShowPending();
    return 0;
}

bool CBandwidthWarner::ShowPending() {
    if (HoldsGuardedLock())
        return false;
    audio_bandwidth_warning_t warning;
    {
        CStMutex guard(fPendingLock);
        if (!fPending)
            return false;
        // Cleared under the lock before the dialog opens, so each kept warning is shown once.
        fPending = false;
        warning = fPendingWarning;
    }
    fUi.ShowBandwidthWarning(warning);
    return true;
}

bool CBandwidthWarner::HasPending() const {
    CStMutex guard(fPendingLock);
    return fPending;
}

bool CBandwidthWarner::HoldsGuardedLock() const {
    for (const CMutex* lock : fGuarded) {
        if (lock->IsOwnedByCaller())
            return true;
    }
    return false;
}
