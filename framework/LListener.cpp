/*
 * Holds the listener's side of each link: the broadcasters it was added to, kept unique, so that
 * its destructor can ask each one to forget it.
 */
#include "framework/LListener.h"

#include <algorithm>

#include "framework/LBroadcaster.h"

LListener::~LListener() {
    // Copy: each broadcaster calls back into RemoveBroadcaster.
    const std::vector<LBroadcaster*> broadcasters = fBroadcasters;
    // A broadcast still running on one of them then finds an emptied slot instead of a pointer to
    // this object.
    for (LBroadcaster* broadcaster : broadcasters)
        broadcaster->ForgetListener(this);
}

bool LListener::HasBroadcaster(const LBroadcaster* broadcaster) const {
    return std::find(fBroadcasters.begin(), fBroadcasters.end(), broadcaster) !=
           fBroadcasters.end();
}

void LListener::AddBroadcaster(LBroadcaster* broadcaster) {
    // AddListener already refuses duplicates, and this check keeps this list unique on its own as
    // well.
    if (!HasBroadcaster(broadcaster))
        fBroadcasters.push_back(broadcaster);
}

void LListener::RemoveBroadcaster(LBroadcaster* broadcaster) {
    // The erase-remove drops every entry equal to the broadcaster.
    fBroadcasters.erase(std::remove(fBroadcasters.begin(), fBroadcasters.end(), broadcaster),
                        fBroadcasters.end());
}
