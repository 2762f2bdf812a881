#include "cli/CliOptions.h"

#include <arpa/inet.h>

#include <charconv>

#include "cli/AudioCodecs.h"

namespace {

bool ParseInt(const std::string& text, long low, long high, long& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && value >= low && value <= high;
}

bool ParseHostPort(const std::string& text, cli_options_t& options) {
    const size_t colon = text.rfind(':');
    options.host = text.substr(0, colon);
    if (options.host.empty())
        return false;
    if (colon == std::string::npos)
        return true;
    long port = 0;
    if (!ParseInt(text.substr(colon + 1), 1, 65535, port))
        return false;
    options.port = uint16_t(port);
    return true;
}

}  // namespace

std::string CliUsage() {
    return "Usage: zorvi-cli --connect HOST[:PORT] [options]\n"
           "\n"
           "Joins a conference on a reflector without a window, for scripts, bots and tests.\n"
           "Prints one JSON object per line for each event:\n"
           "  connected, participant-joined, participant-updated, participant-left,\n"
           "  chat (sender, target, text), motd, refused, stats, closed,\n"
           "  audio (participant, codec, datagrams, losses, state started/stopped/ended,\n"
           "  first_ms), audio-send (codec, state started/finished, start_ms, datagrams).\n"
           "  Times *_ms are the machine's monotonic clock in milliseconds.\n"
           "Reads commands on standard input, one per line:\n"
           "  chat TEXT            say TEXT to everybody\n"
           "  private NAME TEXT    say TEXT to the participant called NAME only\n"
           "  stats                print a stats event\n"
           "  quit                 leave the conference and end (so does end of input)\n"
           "\n"
           "Options:\n"
           "  --connect HOST[:PORT]  reflector to join (port 7648 unless given)\n"
           "  --conference ID        conference ID to join (0..65535, default 0)\n"
           "  --nickname NAME        name shown to the others (at most 19 characters)\n"
           "  --send-kbps N          maximum send rate in kbit/s (default 300)\n"
           "  --recv-kbps N          maximum receive rate in kbit/s (default 300)\n"
           "  --bind ADDRESS         local IPv4 address to use (several clients on one host)\n"
           "  --timeout SECONDS      give up when the reflector does not answer (default 30)\n"
           "  --ttl SECONDS          drop participants silent this long (default 30)\n"
           "  --send-audio FILE.wav  talk: speech from a 16-bit or float wave file at 8000 Hz\n"
           "                         (channels are mixed), sent in real time from the moment\n"
           "                         a participant listens; needs --codec\n"
           "  --codec NAME           codec to send with: g711u, g711a, g723-5.3, g723-6.3, g729\n"
           "  --record-audio DIR     listen: each participant's decoded audio is written to\n"
           "                         DIR/NAME.wav (DIR is made if missing)\n"
           "  --help                 this text\n"
           "\n"
           "Exit status: 0 after a session, 1 when joining failed, 2 for a bad command line.\n";
}

cli_parse_t ParseCliOptions(const std::vector<std::string>& arguments) {
    cli_options_t options;
    const auto refuse = [](std::string why) { return cli_parse_t{std::nullopt, std::move(why)}; };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            return {options, {}};
        }
        if (i + 1 >= arguments.size())
            return refuse(option.rfind("--", 0) == 0 ? option + " needs a value"
                                                     : "unexpected argument: " + option);
        const std::string& value = arguments[++i];
        long number = 0;
        if (option == "--connect") {
            if (!ParseHostPort(value, options))
                return refuse("--connect wants HOST or HOST:PORT, not: " + value);
        } else if (option == "--conference") {
            if (!ParseInt(value, 0, 65535, number))
                return refuse("--conference wants a number from 0 to 65535");
            options.conferenceId = uint16_t(number);
        } else if (option == "--nickname") {
            if (value.empty() || value.size() > 19)
                return refuse("--nickname wants 1 to 19 characters");
            options.nickname = value;
        } else if (option == "--send-kbps" || option == "--recv-kbps") {
            if (!ParseInt(value, 1, 100000, number))
                return refuse(option + " wants a rate from 1 to 100000");
            (option == "--send-kbps" ? options.sendKbps : options.recvKbps) = int(number);
        } else if (option == "--bind") {
            in_addr address{};
            if (inet_pton(AF_INET, value.c_str(), &address) != 1)
                return refuse("--bind wants an IPv4 address");
            options.bindAddress = value;
        } else if (option == "--timeout" || option == "--ttl") {
            if (!ParseInt(value, 1, 3600, number))
                return refuse(option + " wants seconds from 1 to 3600");
            (option == "--timeout" ? options.timeoutSeconds : options.ttlSeconds) = int(number);
        } else if (option == "--send-audio" || option == "--record-audio") {
            if (value.empty())
                return refuse(option + " wants a " +
                              (option == "--send-audio" ? "wave file" : "folder"));
            (option == "--send-audio" ? options.sendAudio : options.recordAudio) = value;
        } else if (option == "--codec") {
            const std::optional<int> selection = CodecSelectionForName(value);
            if (!selection)
                return refuse("--codec wants g711u, g711a, g723-5.3, g723-6.3 or g729, not: " +
                              value);
            options.codecSelection = *selection;
        } else {
            return refuse("unknown option: " + option);
        }
    }
    if (options.host.empty())
        return refuse("--connect HOST is required");
    if (!options.sendAudio.empty() && options.codecSelection < 0)
        return refuse("--send-audio needs --codec NAME");
    if (options.sendAudio.empty() && options.codecSelection >= 0)
        return refuse("--codec is for --send-audio FILE.wav");
    return {options, {}};
}
