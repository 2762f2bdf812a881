/*
 * Keeps the listener list in step with each listener's list of broadcasters: AddListener and
 * ForgetListener update both sides, and LListener's destructor calls ForgetListener. Each
 * broadcast links a stack frame into a chain of nested broadcasts. Removal during a broadcast
 * empties a slot instead of erasing it, and only the outermost broadcast compacts the list.
 * Destroying the broadcaster mid-broadcast marks every frame, so each running loop returns without
 * touching its members.
 */
#include "framework/LBroadcaster.h"

#include <algorithm>

#include "framework/LListener.h"

LBroadcaster::~LBroadcaster() {
    // The frames live on the stacks of the broadcasts still running; each loop checks its flag
    // after its listener returns.
    for (BroadcastFrame* frame = fInnermostBroadcast; frame; frame = frame->outer)
        frame->destroyed = true;
    // Null slots left by removals during a broadcast are skipped.
    for (LListener* listener : fListeners) {
        if (listener)
            listener->RemoveBroadcaster(this);
    }
}

void LBroadcaster::AddListener(LListener* listener) {
    // A duplicate add is dropped, so each listener appears once in the list.
    if (!listener || HasListener(listener))
        return;
    fListeners.push_back(listener);
    // Both sides record the link, so destroying either side can undo it.
    listener->AddBroadcaster(this);
}

void LBroadcaster::RemoveListener(LListener* listener) {
    if (listener)
        ForgetListener(listener);
}

bool LBroadcaster::HasListener(const LListener* listener) const {
    return listener &&
           std::find(fListeners.begin(), fListeners.end(), listener) != fListeners.end();
}

void LBroadcaster::ForgetListener(LListener* listener) {
    auto found = std::find(fListeners.begin(), fListeners.end(), listener);
    if (found == fListeners.end())
        return;
    listener->RemoveBroadcaster(this);
    // During a broadcast the slot is emptied, not erased, so the loop's indexes stay valid.
    if (fInnermostBroadcast)
        *found = nullptr;
    else
        fListeners.erase(found);
}

void LBroadcaster::Compact() {
    fListeners.erase(std::remove(fListeners.begin(), fListeners.end(), nullptr), fListeners.end());
}

void LBroadcaster::BroadcastMessage(MessageT message, intptr_t parameter) {
    // While broadcasting is off, no frame is pushed and no listener is called.
    if (!fIsBroadcasting)
        return;
    BroadcastFrame frame;
    frame.outer = fInnermostBroadcast;
    fInnermostBroadcast = &frame;

    // Listeners added during the broadcast sit past `count` and hear the next message.
    const size_t count = fListeners.size();
    for (size_t index = 0; index < count; ++index) {
        LListener* listener = fListeners[index];
        // A listener that has stopped listening stays on the list but is skipped.
        if (!listener || !listener->IsListening())
            continue;
        listener->ListenToMessage(message, parameter);
        if (frame.destroyed)
            return;  // a listener destroyed this broadcaster: touch nothing of it
    }

    // The frame is popped here. If a listener broadcast again, the outer loop still walks the same
    // indexes, so nulls left by the inner broadcast are erased only when the outermost one ends.
    fInnermostBroadcast = frame.outer;
    if (!fInnermostBroadcast)
        Compact();
}
