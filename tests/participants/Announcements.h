/*
 * Builds open/continue records for feeding a roster in tests. Record fills an oc_build_t from an
 * Announcement, using local port 7648 and the Announcement's defaults. It then encodes the record
 * into a 2048-byte buffer and trims the buffer to the size that BuildOpenContinue returns.
 */
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <string>
#include <vector>

#include "session/OpenContinue.h"

// Open/continue records as a participant would send them, for feeding a roster.
inline uint32_t Addr(const char* dotted) {
    // inet_addr returns the address in network byte order.
    return inet_addr(dotted);
}

struct Announcement {
    const char* from;
    const char* name;
    uint32_t version = 1;
    uint16_t message = kMessageOpenContinue;
    std::vector<clientinfo_t> entries;
    std::string versionText = "Test 1.0\nsecond line";
};

inline std::vector<uint8_t> Record(const Announcement& a) {
    oc_build_t build;
    build.source.publicAddress = Addr(a.from);
    build.source.localPort = 7648;
    build.message = a.message;
    build.version = a.version;
    build.nickname = a.name;
    build.entries = a.entries;
    build.versionText = a.versionText;
    std::vector<uint8_t> buffer(2048);
    buffer.resize(BuildOpenContinue(build, buffer));
    return buffer;
}
