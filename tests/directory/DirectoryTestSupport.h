/*
 * Shared helpers for the directory tests. They write and read whole files, list a database's
 * records through the external db5.3_dump tool, and build zero-filled reflector records.
 * DumpDatabase decodes the tool's hex output into key/value pairs so tests can compare the file's
 * contents with the in-memory list. MakeReflector clears every byte first, so whole records can be
 * compared with memcmp.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "directory/ReflectorRecord.h"
#include "foundation/ChildProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempHome.h"

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream truncates any existing file and is closed at the end of the statement,
    // so the bytes are on disk before the call returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The records of a database file as Berkeley DB's own dump tool lists them (hex format: a
// key line, then a value line), in the tool's order.
using DumpedRecord = std::pair<std::string, std::string>;

// Takes one hex digit in either case; OR-ing with 0x20 lowercases a letter, so 'B' and 'b' both
// give 11. Non-hex input gives a meaningless value.
inline int FromHex(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Lines before HEADER=END are header and are skipped. After it, data lines alternate key then
// value, and each pair is appended once its value line arrives. A missing tool or failed popen
// gives an empty vector.
inline std::vector<DumpedRecord> DumpDatabase(const std::string& path) {
    std::vector<DumpedRecord> records;
    const std::string command = "db5.3_dump '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return records;
    char line[8192];
    bool inData = false;
    bool isKey = true;
    std::string key;
    while (std::fgets(line, sizeof(line), pipe)) {
        const std::string text(line);
        if (text.starts_with("HEADER=END")) {
            inData = true;
            continue;
        }
        if (!inData || text.starts_with("DATA=END"))
            continue;
        std::string bytes;
        // Starts at index 1 to skip the leading character of a data line, then decodes two digits
        // per byte up to the newline, so " 4142\n" gives "AB".
        for (size_t i = 1; i + 1 < text.size() && text[i] != '\n'; i += 2)
            bytes += static_cast<char>(FromHex(text[i]) * 16 + FromHex(text[i + 1]));
        if (isKey)
            key = bytes;
        else
            records.emplace_back(key, bytes);
        isKey = !isKey;
    }
    pclose(pipe);
    return records;
}

inline reflector_t MakeReflector(const std::string& name, const std::string& address,
                                 uint16_t confId = 0, int32_t maxSend = 0, int32_t maxRecv = 0) {
    reflector_t record;
    // Zero-filling makes padding and unused text bytes predictable, which memcmp-based comparisons
    // in the tests rely on.
    std::memset(&record, 0, sizeof(record));
    SetReflectorText(record.name, name);
    SetReflectorText(record.address, address);
    record.conf_id = confId;
    record.max_send = maxSend;
    record.max_recv = maxRecv;
    return record;
}
