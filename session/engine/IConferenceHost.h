#pragma once

#include <cstdint>
#include <string_view>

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
    virtual int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress,
                                   std::string_view reflectorDescription) = 0;
};
