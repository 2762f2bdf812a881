#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The user agent web lists are fetched with.
constexpr const char* kReflectorListAgent = "Zorvi/1.1a8-x86";

// Fetches a published reflector list (http or https), blocking the calling thread; safe on
// any thread. 0 with the body when the server answered 2xx with a non-empty body; -1 with an
// empty body otherwise, so an error page is never taken for a list.
int FetchReflectorList(const std::string& url, std::vector<uint8_t>* body);
