#include "app/AppOptions.h"

#include <charconv>

#include "session/OpenContinue.h"

namespace {

bool ParseNumber(const std::string& text, unsigned long maximum, unsigned long* value) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && at == end && *value <= maximum;
}

}  // namespace

bool SplitHostPort(const std::string& text, std::string* host, uint16_t* port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        *host = text;
        return true;
    }
    unsigned long number = 0;
    if (!ParseNumber(text.substr(colon + 1), 65535, &number) || number == 0)
        return false;
    *host = text.substr(0, colon);
    *port = static_cast<uint16_t>(number);
    return true;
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
        if (argument != "--connect" && argument != "--conference" && argument != "--nickname")
            return {std::nullopt, "unknown argument '" + argument + "'"};
        if (i + 1 >= arguments.size())
            return {std::nullopt, argument + " needs a value"};
        const std::string& value = arguments[++i];
        if (argument == "--connect") {
            if (!SplitHostPort(value, &options.host, &options.port) || options.host.empty())
                return {std::nullopt, "--connect wants HOST or HOST:PORT, not '" + value + "'"};
        } else if (argument == "--conference") {
            unsigned long id = 0;
            if (!ParseNumber(value, 65535, &id))
                return {std::nullopt,
                        "--conference wants a number from 0 to 65535, not '" + value + "'"};
            options.conferenceId = static_cast<uint16_t>(id);
            hasConference = true;
        } else {
            if (value.empty() || value.size() > kMaxNameLength)
                return {std::nullopt, "--nickname wants 1 to 19 characters"};
            options.nickname = value;
            hasNickname = true;
        }
    }
    if (options.host.empty() && (hasConference || hasNickname) && !options.help)
        return {std::nullopt, "--conference and --nickname go with --connect"};
    return {options, {}};
}

std::string AppUsage() {
    return "Usage: zorvi [--connect HOST[:PORT] [--conference ID] [--nickname NAME]]\n"
           "\n"
           "A conference client for Korvana reflectors.\n"
           "\n"
           "  --connect HOST[:PORT]  join the reflector at HOST (port 7648 unless given)\n"
           "                         as soon as the main window is up\n"
           "  --conference ID        the conference to join there (0 to 65535; default 0)\n"
           "  --nickname NAME        the name to join with (at most 19 characters;\n"
           "                         default: the one in the main window)\n"
           "  --help                 show this text\n"
           "\n"
           "Settings live in $XDG_CONFIG_HOME/zorvi, diagnostics in $XDG_STATE_HOME/zorvi.\n";
}
