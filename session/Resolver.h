#pragma once

#include <cstdint>
#include <string>

#include "session/NetUtils.h"

// Host-name lookups that never block the caller's window: the lookup runs on a detached
// thread while `idle` keeps being called; a nonzero `idle` gives up at once. Every call into
// the system's resolver is serialised by one process-wide lock.

// 0 and the first IPv4 address of `name` (network order), or -1.
int gethostbyname_thread(const char* name, idle_func_t idle, void* argument, uint32_t* address);
// 0 and the host name of `address`, or -1.
int gethostbyaddr_thread(uint32_t address, std::string* name, idle_func_t idle, void* argument);
// The blocking lookup, under the resolver lock.
int GetHostByName(const char* name, uint32_t* address);
