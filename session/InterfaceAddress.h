#pragma once

#include <cstdint>

#include "session/NetUtils.h"

// The IPv4 address (network order) of the local interface the system routes traffic to
// `destination` through: 0, or a nonzero system error. Asks the kernel directly (a connected
// UDP socket sends nothing and names its source address), so it never blocks.
int getinterfaceaddressbydest(uint32_t destination, uint32_t* address, idle_func_t idle,
                              void* argument);

// The IPv4 address configured on the named interface: 0, or a nonzero system error.
int getinterfaceaddress(const char* interfaceName, uint32_t* address);
