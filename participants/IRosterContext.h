#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class CClient;

// What the roster and its participant records need from the rest of the client: a few
// preferences, the chat filter and the local user's state. The session supplies it; tests
// fake it.
class IRosterContext {
public:
    virtual ~IRosterContext() = default;

    virtual int ClientTTLSeconds() const = 0;  // how long a silent participant is kept
    virtual bool AutoOpenVideo() const = 0;    // want every new participant's video
    virtual bool AutoFilterChat() const = 0;   // filter the chat of new names
    virtual bool TypingIndicator() const = 0;  // tell and show who is typing

    virtual bool IsChatFiltered(std::string_view name) const = 0;
    virtual void AddToChatFilter(std::string_view name) = 0;

    // The local video source is the placeholder: nobody is asked for video then.
    virtual bool LocalSourceIsDefault() const = 0;
    // The local user is typing a message addressed to this participant.
    virtual bool IsTypingTo(const CClient& client) const = 0;

    // The most participants the roster keeps; records from further new addresses are dropped.
    // Read on the main thread only.
    static constexpr size_t kDefaultParticipantLimit = 1000;
    virtual size_t ParticipantLimit() const { return kDefaultParticipantLimit; }

    // The roster's persisted sort order; 0 when none was stored.
    virtual uint32_t LoadSortOrder() const = 0;
    virtual void SaveSortOrder(uint32_t order) = 0;
};
