#pragma once

#include <vector>

#include "foundation/CMutex.h"

// What the bandwidth warning shows: the selection, what it needs and what the session may send.
struct audio_bandwidth_warning_t {
    int codecSelection;
    int codecKbps;
    int sessionKbps;
};

// The user interface's modal warning (dialog 156); returns when the user dismissed it.
class IAudioBandwidthWarning {
public:
    virtual ~IAudioBandwidthWarning() = default;
    virtual void ShowBandwidthWarning(const audio_bandwidth_warning_t& warning) = 0;
};

// True when there is no session, or the session's send limit covers the selection.
bool CheckBandwidth(bool hasSession, int maxSendKbps, int codecSelection);

// Decides on the bandwidth warning and shows it, but never while the calling thread holds one
// of the guarded locks (the session and codec locks): other threads wait on those locks, and a
// modal dialog would keep them waiting until the user answers. A warning found under such a
// lock is kept and shown by ShowPending once the caller has let go.
class CBandwidthWarner {
public:
    explicit CBandwidthWarner(IAudioBandwidthWarning& ui) : fUi(ui) {}

    void GuardLock(const CMutex& lock) { fGuarded.push_back(&lock); }

    // 0 without a session or after a warning (shown or kept), 1 when the limit is sufficient.
    int WarnBandwidth(bool hasSession, int maxSendKbps, int codecSelection);
    // Shows a kept warning when no guarded lock is held; true when one was shown.
    bool ShowPending();
    bool HasPending() const;

private:
    bool HoldsGuardedLock() const;

    IAudioBandwidthWarning& fUi;
    std::vector<const CMutex*> fGuarded;
    mutable CMutex fPendingLock;
    bool fPending = false;
    audio_bandwidth_warning_t fPendingWarning{};
};
