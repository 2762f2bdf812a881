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
    // A korvana:// link to join (KorvanaLink.h), as the desktop hands it over; checked when
    // it is opened, so that a bad one is told in the window. Never together with `host`.
    std::string link;
    // Our video: "pattern", a picture file or a folder of pictures; empty: the stored choice.
    std::string videoSource;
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

// A reflector's address as the user gives it (typed in the main window, --connect, a link),
// checked the same everywhere.
enum class EAddressProblem {
    kNone,
    kNoHost,   // nothing before the port
    kBadHost,  // characters that are not a host name or dotted address
    kBadPort,  // the part after the last ':' is not a number from 1 to 65535
};
// Reads "host" or "host:port" into `host` and `port` (left as they were unless kNone). A host
// is dot-separated labels of letters, digits, '-' and '_', at most 253 characters.
EAddressProblem ReadHostPort(const std::string& text, std::string* host, uint16_t* port);
// The problem in words, naming the part of `text` at fault: "the port "0" is not ...".
std::string AddressProblemText(EAddressProblem problem, const std::string& text);
// ReadHostPort answered kNone.
bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port);

// Decimal digits alone (no sign, no blanks) making a number from 0 to `maximum`.
bool ParseDecimal(const std::string& text, unsigned long maximum, unsigned long* value);
