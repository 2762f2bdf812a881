#pragma once

#include <cstddef>

class CClient;

// Told about the roster's changes on the main thread: the participant list view, the chat log
// and the headless client's event stream listen here. The display order is IRosterView's.
class IRosterObserver {
public:
    enum class ELeave { kClosed, kExpired, kSessionEnded };

    virtual ~IRosterObserver() = default;
    // The participant's first accepted record has been stored (its name is known).
    virtual void ClientArrived(CClient& client) = 0;
    // Its name, send mode, version or relation to the local user changed.
    virtual void ClientChanged(CClient& client) = 0;
    // It is about to be deleted.
    virtual void ClientLeaving(CClient& client, ELeave reason) = 0;
    // The participant limit refused a new address for the first time in this session; later
    // refusals are only counted (CClientList::GetDroppedRecords).
    virtual void ParticipantLimitReached(size_t limit) {}
};
