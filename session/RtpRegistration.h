#pragma once

#include <cstdint>

#include "session/ConferenceList.h"
#include "session/NetUtils.h"

// Registering with a reflector for RTP delivery, over its TCP control service. Runs on the
// caller's thread (the session thread), which the idle function lets give up.

// The exchange on an open stream: the opening (type 2) and its answer, the request (type 48)
// naming the conference, then messages read until the acceptance (type 24). 0 when accepted;
// -1 when a write, a read or a message failed; or the idle function's nonzero result. Each read
// waits at most `wait.stallMs` for its bytes.
int RegisterForRtp(IControlStream& stream, uint16_t conferenceId, const control_wait_t& wait);

// Connects from `bindAddress` (network order, 0 = any) port `port` + 1 to the control service
// at `address`:`port` (5 s at most) and registers. The control connection's socket once
// accepted (the caller ends the exchange and closes it), or -1; nothing is retried.
int setup_rtp(uint32_t address, uint16_t port, uint16_t conferenceId, uint32_t bindAddress,
              idle_func_t idle, void* argument);
// Ends the exchange on the registration's socket (message type 5 and its reply): 0 or -1.
int setup_rtp_finish(int socket, idle_func_t idle, void* argument);

// The two bytes that open the UDP path for RTP from our RTP socket to the reflector's.
constexpr uint8_t kRtpOpening[2] = {0x20, 0x00};
