#pragma once

#include <cstdint>
#include <string>

#include "foundation/FourCC.h"
#include "session/IncomingCall.h"

// What the program adds to direct calls: whether it takes them, who we are, and the user's
// answer to a call (a dialog in the window, the command line's choice in the headless client).
// Main thread.
class IDirectCallHost {
public:
    static constexpr uint32_t kAccept = FourCC("ACCP");
    static constexpr uint32_t kDeny = FourCC("DENY");
    static constexpr uint32_t kIgnore = FourCC("IGNR");
    static constexpr uint32_t kNone = FourCC("NONE");      // no call, or no decision
    static constexpr uint32_t kDisabled = FourCC("DABL");  // the listener was switched off

    struct answer_t {
        uint32_t decision = kNone;
        int transmitKbps = 0;  // the rates of an accepted call
        int receiveKbps = 0;
    };

    virtual ~IDirectCallHost() = default;

    // The 'LSTN' preference: take direct calls while no session runs.
    virtual bool ListenerEnabled() const = 0;
    // Where to listen (network order, 0 = any) and our name in a direct session (Mac Roman).
    virtual uint32_t ListenAddress() const { return 0; }
    virtual std::string CallNickname() const = 0;
    // Asks the user about `call`: kAccept with the rates, kDeny, kIgnore, or kNone.
    virtual answer_t AnswerCall(const incoming_call_t& call) = 0;

    // Told for the record: the listener started or stopped, a denied caller was turned away,
    // a call was answered with `decision`.
    virtual void ListenerChanged(bool listening, uint16_t port) {}
    virtual void CallTurnedAway(const incoming_call_t& call) {}
    virtual void CallAnswered(const incoming_call_t& call, uint32_t decision) {}
};
