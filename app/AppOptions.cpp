/*
 * Reads the command line into app_options_t and checks reflector addresses. ReadHostPort splits
 * the text at its last colon, parses the port with ParseDecimal and checks the host with
 * IsHostName. AddressProblemText splits the same text again to name the faulty part, and
 * SplitHostPort reduces the result to a bool. ParseAppOptions walks the arguments once, takes the
 * next argument as the value of each option, and checks combinations only after the walk. A --help
 * skips those combination checks, but errors found during the walk still refuse the line.
 */
#include "app/AppOptions.h"

#include <charconv>

#include "session/OpenContinue.h"

namespace {

// Limits on the whole name and on each dot-separated label, in characters.
constexpr size_t kHostNameMax = 253;
constexpr size_t kHostLabelMax = 63;

// Only ASCII letters and digits count, plus '-' and '_'.
bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Dot-separated labels (a dotted address is one too), with at most one dot at the end.
bool IsHostName(const std::string& name) {
    if (name.empty() || name.size() > kHostNameMax)
        return false;
    size_t label = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '.') {
            if (label == 0)
                return false;
            label = 0;
        } else if (!IsHostCharacter(name[i]) || ++label > kHostLabelMax) {
            return false;
        }
    }
    return true;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// from_chars rejects a leading sign or blank, and at == end rejects trailing text. Overflow yields
// an error code. "007" is accepted as 7. For "70000" with maximum 65535, *value holds 70000 and
// the call still answers false.
bool ParseDecimal(const std::string& text, unsigned long maximum, unsigned long* value) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && at == end && *value <= maximum;
}

// Traces: "host" keeps the caller's port, and "host:80" gives port 80. "host:" and "host:0" give
// kBadPort, while ":80" gives kNoHost. For "::1", the last colon leaves ":" as the name, so the
// result is kBadHost. Nothing is written unless every check passes.
EAddressProblem ReadHostPort(const std::string& text, std::string* host, uint16_t* port) {
    std::string name = text;
    uint16_t number = *port;
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        unsigned long value = 0;
        if (!ParseDecimal(text.substr(colon + 1), 65535, &value) || value == 0)
            return EAddressProblem::kBadPort;
        name = text.substr(0, colon);
        number = static_cast<uint16_t>(value);
    }
    if (name.empty())
        return EAddressProblem::kNoHost;
    if (!IsHostName(name))
        return EAddressProblem::kBadHost;
    *host = name;
    *port = number;
    return EAddressProblem::kNone;
}

// The colon is found again the same way ReadHostPort finds it. With no colon, substr(0, npos)
// quotes the whole text as the host. kBadPort only arises when a colon exists, so colon + 1 stays
// in range. kNone gives an empty string.
std::string AddressProblemText(EAddressProblem problem, const std::string& text) {
    const size_t colon = text.rfind(':');
    switch (problem) {
        case EAddressProblem::kNone:
            break;
        case EAddressProblem::kNoHost:
            return "no host is named";
        case EAddressProblem::kBadHost:
            return "the host " + Quoted(text.substr(0, colon)) +
                   " is not a host name (letters, digits, '-' and '_' between dots) or a "
                   "dotted address";
        case EAddressProblem::kBadPort:
            return "the port " + Quoted(text.substr(colon + 1)) +
                   " is not a number from 1 to 65535";
    }
    return {};
}

bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port) {
    return ReadHostPort(text, host, port) == EAddressProblem::kNone;
}

app_parse_t ParseAppOptions(const std::vector<std::string>& arguments) {
    app_options_t options;
    bool hasConference = false;
    bool hasNickname = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        // An empty argument is not a link: it falls through and is refused as unknown.
        if (!argument.empty() && argument.front() != '-') {
            // The link is checked when it is opened, where a bad one can be told in a window.
            if (!options.link.empty())
                return {std::nullopt, "one link at most, not also '" + argument + "'"};
            options.link = argument;
            continue;
        }
        if (argument != "--connect" && argument != "--conference" && argument != "--nickname" &&
            argument != "--video-source")
            return {std::nullopt, "unknown argument '" + argument + "'"};
        if (i + 1 >= arguments.size())
            return {std::nullopt, argument + " needs a value"};
        // The value is taken whatever it looks like, so "--nickname -x" sets the nickname to "-x".
        const std::string& value = arguments[++i];
        if (argument == "--connect") {
            // Writes straight into options. A failure leaves the defaults in place, and a repeated
            // --connect overwrites the earlier one.
            const EAddressProblem problem = ReadHostPort(value, &options.host, &options.port);
            if (problem != EAddressProblem::kNone)
                return {std::nullopt, "--connect wants HOST or HOST:PORT, not '" + value +
                                          "': " + AddressProblemText(problem, value)};
        } else if (argument == "--video-source") {
            if (value.empty())
                return {std::nullopt, "--video-source wants pattern, a picture or a folder"};
            options.videoSource = value;
        } else if (argument == "--conference") {
            unsigned long id = 0;
            // Unlike a port, conference 0 is allowed.
            if (!ParseDecimal(value, 65535, &id))
                return {std::nullopt,
                        "--conference wants a number from 0 to 65535, not '" + value + "'"};
            options.conferenceId = static_cast<uint16_t>(id);
            hasConference = true;
        } else {
            // The length is counted in bytes of the UTF-8 text, so a name with multibyte
            // characters reaches the limit sooner.
            if (value.empty() || value.size() > kMaxNameLength)
                return {std::nullopt, "--nickname wants 1 to 19 characters"};
            options.nickname = value;
            hasNickname = true;
        }
    }
    // With --help, the options are returned even if they would conflict below.
    if (options.help)
        return {options, {}};
    if (!options.link.empty() && !options.host.empty())
        return {std::nullopt, "a link and --connect do not go together"};
    if (!options.link.empty() && hasConference)
        return {std::nullopt, "--conference does not go with a link: the link names it"};
    // A --conference or --nickname needs something to join, either --connect or a link.
    if (options.host.empty() && options.link.empty() && (hasConference || hasNickname))
        return {std::nullopt, "--conference and --nickname go with --connect or a link"};
    return {options, {}};
}

std::string AppUsage() {
    return "Usage: zorvi [--connect HOST[:PORT] [--conference ID]] [--nickname NAME]\n"
           "             [--video-source SOURCE]\n"
           "       zorvi [--nickname NAME] korvana://HOST[:PORT][/CONFERENCE]\n"
           "\n"
           "A conference client for Korvana reflectors.\n"
           "\n"
           "  --connect HOST[:PORT]  join the reflector at HOST (port 7648 unless given)\n"
           "                         as soon as the main window is up\n"
           "  --conference ID        the conference to join there (0 to 65535; default 0)\n"
           "  --nickname NAME        the name to join with (at most 19 characters;\n"
           "                         default: the one in the main window)\n"
           "  --video-source SOURCE  send SOURCE as our video: pattern (a moving test\n"
           "                         picture), a picture file or a folder of pictures\n"
           "                         shown in turn\n"
           "  --help                 show this text\n"
           "\n"
           "A korvana:// link joins that reflector's conference (default 0) the same way;\n"
           "the desktop passes the links a browser opens. A bad link is told in the window\n"
           "and changes nothing.\n"
           "\n"
           "One Zorvi runs per settings folder: a second start hands its link (or\n"
           "--connect) to the running one, which comes to the front and joins, and ends.\n"
           "\n"
           "Settings live in $XDG_CONFIG_HOME/zorvi, diagnostics in $XDG_STATE_HOME/zorvi.\n";
}
