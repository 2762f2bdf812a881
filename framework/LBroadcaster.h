#pragma once

#include <cstdint>
#include <vector>

#include "framework/FrameworkTypes.h"

class LListener;

// Sends messages to its listeners in the order they were added. Listeners may be added,
// removed or destroyed while a message is being broadcast, and the broadcaster itself may be
// destroyed by one of its listeners: a listener added during a broadcast hears the next
// message, a removed one hears nothing more.
class LBroadcaster {
public:
    LBroadcaster() = default;
    virtual ~LBroadcaster();
    LBroadcaster(const LBroadcaster&) = delete;
    LBroadcaster& operator=(const LBroadcaster&) = delete;

    void AddListener(LListener* listener);  // a listener added twice hears each message once
    void RemoveListener(LListener* listener);
    bool HasListener(const LListener* listener) const;

    // While off, BroadcastMessage does nothing (for example while a window sets its own
    // controls).
    void StartBroadcasting() { fIsBroadcasting = true; }
    void StopBroadcasting() { fIsBroadcasting = false; }
    bool IsBroadcasting() const { return fIsBroadcasting; }

    void BroadcastMessage(MessageT message, intptr_t parameter = 0);

private:
    friend class LListener;
    void ForgetListener(LListener* listener);
    void Compact();

    // Marks every broadcast in progress on this object, so a destructor run inside one of
    // them can tell the loops to stop.
    struct BroadcastFrame {
        bool destroyed = false;
        BroadcastFrame* outer = nullptr;
    };

    std::vector<LListener*> fListeners;  // null marks a slot emptied during a broadcast
    BroadcastFrame* fInnermostBroadcast = nullptr;
    bool fIsBroadcasting = true;
};
