#pragma once

#include <cstdint>
#include <string_view>

#include "session/NetUtils.h"

// The questions the conference asks its program, answered on the main thread: the window runs
// its dialogs here, the headless client answers at once.
class IConferenceHost {
public:
    static constexpr int kAnswerOK = 900;
    static constexpr int kAnswerCancel = 901;

    virtual ~IConferenceHost() = default;

    // Called every 50 ms or so while a session starts: keeps a progress dialog alive; nonzero
    // gives up (the user cancelled). The connection time-out is the conference's own.
    virtual int IdleWhileStarting(int elapsedSeconds, int timeoutSeconds) = 0;
    // The reflector knows us by `reportedAddress`, not by `publicAddress` (both network
    // order): kAnswerOK makes the reported address ours for the next session.
    // A start that is not quick: the conference to join on the reflector at `address`
    // (network order) `port`, asked from our `bindAddress` (0 = any), starting from
    // `*conferenceId`; `idle` keeps the start alive during slow steps. 0 goes on with
    // `*conferenceId` (also when the reflector has no list to offer); nonzero cancels.
    virtual int ChooseConference(uint32_t address, uint16_t port, uint32_t bindAddress,
                                 uint16_t* conferenceId, idle_func_t idle, void* argument) {
        return 0;
    }
    virtual int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress,
                                   std::string_view reflectorDescription) = 0;
};
