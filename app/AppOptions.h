#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of zorvi: a conference to join at start, for users' shortcuts and tests.
struct app_options_t {
    std::string host;  // empty: no connection at start
    uint16_t port = 7648;
    uint16_t conferenceId = 0;
    std::string nickname;  // UTF-8; empty keeps the stored one
    bool help = false;
    std::string versionUrl;  // where to look for a newer version; empty: the maker's (not
                             // on the command line: for tests and embedding)
};

struct app_parse_t {
    std::optional<app_options_t> options;
    std::string error;  // why the command line was refused
};

app_parse_t ParseAppOptions(const std::vector<std::string>& arguments);
std::string AppUsage();

// "host" or "host:port" (port 1 to 65535). False when the port part is not such a number.
bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port);
