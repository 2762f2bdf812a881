/*
 * Maps each end reason to a fixed lowercase hyphenated name; every name is a string literal, so
 * callers may keep the pointer.
 */
#include "session/engine/ConferenceEnd.h"

const char* ConferenceEndName(EConferenceEnd reason) {
    switch (reason) {
        case EConferenceEnd::kNone:
            return "none";
        case EConferenceEnd::kHostNotFound:
            return "host-not-found";
        case EConferenceEnd::kNoInterface:
            return "no-interface";
        case EConferenceEnd::kPortInUse:
            return "port-in-use";
        case EConferenceEnd::kRtpPortTaken:
            return "rtp-port-taken";
        case EConferenceEnd::kNoResources:
            return "no-resources";
        case EConferenceEnd::kPortUnreachable:
            return "port-unreachable";
        case EConferenceEnd::kNoAnswer:
            return "no-answer";
        case EConferenceEnd::kCancelled:
            return "cancelled";
        case EConferenceEnd::kTimedOut:
            return "timed-out";
        case EConferenceEnd::kRefused:
            return "refused";
        case EConferenceEnd::kAddressMismatch:
            return "address-mismatch";
        case EConferenceEnd::kRemoteClosed:
            // The remote-closed reason reads "ended", not a name built from the enumerator.
            return "ended";
        case EConferenceEnd::kClosedByUser:
            return "closed";
    }
    // Reached only for a value outside the enumerators, such as one cast from a stray byte.
    return "unknown";
}
