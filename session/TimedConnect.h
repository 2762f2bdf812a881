#pragma once

#include <netinet/in.h>

#include "session/NetUtils.h"

// Connects the TCP `socket` to `address` without blocking the caller for long: the connect
// runs in the background while `idle` (if any) is called between waits of at most 10 ms.
// 0 once connected (the socket is blocking again); -1 when the connect was refused or failed
// (errno tells why; a refusal is read from SO_ERROR, never guessed from a read) or nothing
// happened within `seconds`; `idle`'s nonzero result when it gave up.
int timed_connect(int socket, const sockaddr_in& address, double seconds, idle_func_t idle,
                  void* argument);
