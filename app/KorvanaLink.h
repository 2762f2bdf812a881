#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "session/KorvanaHeader.h"

struct app_options_t;

// A link that joins a conference, korvana://HOST[:PORT][/CONFERENCE], as a web page hands it
// to zorvi through the desktop. Its address is checked like a typed one (ReadHostPort); the
// conference is 0 to 65535, 0 when the link names none.
struct korvana_link_t {
    std::string host;
    uint16_t port = kKorvanaPort;
    uint16_t conferenceId = 0;
};

struct link_parse_t {
    std::optional<korvana_link_t> link;
    std::string error;  // a whole sentence for the user, naming the link and its fault
};

link_parse_t ParseKorvanaLink(const std::string& text);
// The link that ParseKorvanaLink reads back as `link` (default port and conference left out).
std::string KorvanaLinkText(const korvana_link_t& link);
// What the command line asks to join, as a link: its link, or --connect's reflector and
// conference; "" for nothing.
std::string StartLink(const app_options_t& options);
