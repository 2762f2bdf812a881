#pragma once

#include <optional>
#include <string_view>

#include "session/engine/ConferenceEnd.h"

class CConnection;
struct session_target_t;

// What happens to the conference, told on the main thread to the windows and to the headless
// client's event stream. Participants are told through IRosterObserver; every method here
// has an empty default so an observer takes only what it shows.
class IConferenceObserver {
public:
    enum class ENotice { kMessageOfTheDay, kRefusal };

    virtual ~IConferenceObserver() = default;

    // A session was made for `target`; media attach to it now, before it starts.
    virtual void ConferenceCreated(CConnection&) {}
    // It is being started (names resolved, sockets bound, the reflector asked).
    virtual void ConferenceStarting(const session_target_t&) {}
    // The reflector answered: the session runs.
    virtual void ConferenceConnected(CConnection&) {}
    // The reflector's message of the day or refusal.
    virtual void ConferenceNotice(ENotice, std::string_view /*text*/) {}
    // The reflector asked us to show the participants.
    virtual void ConferenceShowParticipants() {}
    // The session is about to close: media detach now (its roster still exists).
    virtual void ConferenceClosing(CConnection&) {}
    // The session could not start; `detail` names the host or carries the reflector's text.
    virtual void ConferenceFailed(EConferenceEnd, std::string_view /*detail*/) {}
    // A running session ended.
    virtual void ConferenceClosed(EConferenceEnd, std::string_view /*detail*/) {}

    // Chat lines as the transport delivers them: `recipient` is empty for a public line; for
    // one we sent privately it names the recipient; for a private line received it is an
    // empty name.
    virtual void ChatSent(std::string_view, std::optional<std::string_view>, std::string_view) {}
    virtual void ChatReceived(std::string_view, std::optional<std::string_view>, std::string_view) {
    }
};
