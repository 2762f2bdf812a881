#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fetches one http or https resource into memory, blocking the calling thread.
//
// Returns 0 or -1. The buffer is emptied first; a missing buffer gives -1. A text that is
// not a usable URL gives 0 with an empty buffer, so callers treat an empty body as a failed
// fetch. An error page's body is returned like any other body: callers that must not take
// it as data check `httpStatus` (0 when no response arrived). `agent`, when given and not
// empty, becomes the User-Agent header.
int get_url(const char* url, std::vector<uint8_t>* buffer, const char* agent,
            long* httpStatus = nullptr);

// Limits every fetch obeys. The defaults suit the client's small resources (web lists,
// sponsor files, banners, version text); tests lower them.
struct web_fetch_limits_t {
    long connectTimeoutSeconds = 15;
    long lowSpeedBytesPerSecond = 1;      // slower than this ...
    long lowSpeedTimeSeconds = 30;        // ... for this long ends the transfer
    long totalTimeoutSeconds = 120;       // hard ceiling on the whole transfer
    std::size_t maxBodyBytes = 8u << 20;  // larger bodies are cut off: the fetch fails
};

web_fetch_limits_t get_url_limits();
void set_url_limits(const web_fetch_limits_t& limits);
