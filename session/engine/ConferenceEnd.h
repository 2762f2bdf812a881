#pragma once

#include <cstdint>

// Why a session could not start or why it ended. Every end the user did not ask for has a
// reason of its own, so both programs can say what happened.
enum class EConferenceEnd : uint8_t {
    kNone,
    kHostNotFound,     // the reflector's host name did not resolve
    kNoInterface,      // no local interface reaches the reflector
    kPortInUse,        // no protocol port could be bound
    kRtpPortTaken,     // RTP is on and its port is taken
    kNoResources,      // a worker thread could not be started
    kPortUnreachable,  // the reflector's host says nothing listens on its port
    kNoAnswer,         // the reflector did not answer within the connection time-out
    kCancelled,        // the user gave up while connecting
    kTimedOut,         // a running session heard nothing for the session time-out
    kRefused,          // the reflector refused us
    kAddressMismatch,  // the reflector knows us by another address
    kRemoteClosed,     // the session ended itself for another reason
    kClosedByUser,
};

// A stable machine-readable name ("host-not-found", "no-answer", ...), for event streams and
// the diagnostics file.
const char* ConferenceEndName(EConferenceEnd reason);
