#pragma once

#include <cstdint>
#include <vector>

#include "framework/FrameworkTypes.h"

class LBroadcaster;

// Receives the messages of the broadcasters it was added to. Switching it off keeps it on
// their lists but makes it deaf; destroying it takes it off every list.
class LListener {
public:
    LListener() = default;
    virtual ~LListener();
    LListener(const LListener&) = delete;
    LListener& operator=(const LListener&) = delete;

    virtual void ListenToMessage(MessageT message, intptr_t parameter) = 0;

    void StartListening() { fIsListening = true; }
    void StopListening() { fIsListening = false; }
    bool IsListening() const { return fIsListening; }

    bool HasBroadcaster(const LBroadcaster* broadcaster) const;

private:
    friend class LBroadcaster;
    void AddBroadcaster(LBroadcaster* broadcaster);
    void RemoveBroadcaster(LBroadcaster* broadcaster);

    std::vector<LBroadcaster*> fBroadcasters;
    bool fIsListening = true;
};
