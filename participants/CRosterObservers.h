/*
 * Passes each roster event to every listener, in the order they were added, and is itself an
 * IRosterObserver, so it can stand wherever one listener is expected. The pointers are not owned,
 * so a listener must be removed before it is destroyed.
 */
#pragma once

#include <algorithm>
#include <vector>

#include "participants/IRosterObserver.h"

// Several listeners on one roster (the speaker, the chat window and log, the participant
// list), told in the order they were added.
class CRosterObservers : public IRosterObserver {
public:
    void Add(IRosterObserver* observer) {
        // Null and duplicate listeners are ignored, so each listener hears each event once.
        if (observer &&
            std::find(fObservers.begin(), fObservers.end(), observer) == fObservers.end())
            fObservers.push_back(observer);
    }
    void Remove(IRosterObserver* observer) { std::erase(fObservers, observer); }

    void ClientArrived(CClient& client) override {
        // The loop walks fObservers directly, so a listener must not call Add or Remove while it
        // is being notified.
        for (IRosterObserver* observer : fObservers)
            observer->ClientArrived(client);
    }
    void ClientChanged(CClient& client) override {
        for (IRosterObserver* observer : fObservers)
            observer->ClientChanged(client);
    }
    void ClientLeaving(CClient& client, ELeave reason) override {
        for (IRosterObserver* observer : fObservers)
            observer->ClientLeaving(client, reason);
    }
    void ParticipantLimitReached(size_t limit) override {
        for (IRosterObserver* observer : fObservers)
            observer->ParticipantLimitReached(limit);
    }

private:
    std::vector<IRosterObserver*> fObservers;
};
