#pragma once

#include <cstddef>
#include <cstdint>

#include "session/engine/ISessionHost.h"

// The preferences a conference reads: the session's own (ISessionSettings) and those of its
// lifecycle and roster. Main thread only.
class IConferenceSettings : public ISessionSettings {
public:
    static constexpr size_t kDefaultParticipantLimit = 1000;

    virtual int ConnectionTimeoutSeconds() const = 0;  // a start gives up after this
    virtual int SessionTimeoutSeconds() const = 0;     // silence ends a session; 0 = never
    virtual int ClientTTLSeconds() const = 0;          // how long a silent participant is kept
    virtual bool AutoOpenVideo() const = 0;            // want every newcomer's video
    virtual bool AutoFilterChat() const = 0;           // filter the chat of new names
    virtual bool TypingIndicator() const = 0;          // tell and show who is typing
    // Records from new addresses beyond this many participants are dropped.
    virtual size_t ParticipantLimit() const { return kDefaultParticipantLimit; }
    virtual uint32_t LoadSortOrder() const { return 0; }
    virtual void SaveSortOrder(uint32_t) {}
};
