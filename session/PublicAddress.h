#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/NetUtils.h"

// The address under which the outside world sees us, as a web service reports it.

// The service used when neither the setting nor the environment names one.
extern const char* const kDefaultPublicAddressURL;
// The environment variable that overrides the built-in address (tests use a loopback server).
extern const char* const kPublicAddressURLVariable;

// The lookup address: the setting when it is not empty, else the environment, else the default.
std::string PublicAddressURL(std::string_view setting);

// The address in a service's answer: the text after the first colon up to the next "<", read
// as a dotted IPv4 address (spaces around it allowed). 0 when either mark is missing or the
// text is no address.
uint32_t ParsePublicAddressResponse(std::string_view body);

// 0 and the public address (network order), or -1: fetch failed, error status, empty body,
// no address in it, or `idle` gave up (at once, even while the fetch still runs).
int getmyip(const char* url, uint32_t* address, idle_func_t idle, void* argument);
