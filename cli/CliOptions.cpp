/*
 * Parses the headless client's command line into a cli_options_t and provides its usage text.
 * ParseCliOptions walks the arguments once. Flag options set a field and move on, --microphone
 * takes the next word only when it does not begin with '-', and every other option consumes one
 * value, checked by a helper or inline. After the walk, rules that span several options run in a
 * fixed order, and the first one broken ends parsing with its reason. The result carries either
 * the options or that reason, and --help returns at once with whatever was parsed so far.
 */
#include "cli/CliOptions.h"

#include <arpa/inet.h>

#include <charconv>

#include "video/CodecCodes.h"

#include "audio/codecs/AudioCodecs.h"

namespace {

// Accepts only a whole decimal number inside low..high. With 1..100, "42" passes, while "42x", "",
// "+5" and "101" fail, because from_chars takes no sign or blank and ptr has to reach the end of
// the text.
bool ParseInt(const std::string& text, long low, long high, long& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && value >= low && value <= high;
}

// Receivers refuse pictures above 640 x 480; the encoders want sides in steps of 4.
bool ParseVideoSize(const std::string& text, cli_options_t& options) {
    // The first 'x' splits width from height: "320x240" gives 320 and 240, while "320X240" has no
    // 'x' and fails.
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    long width = 0;
    long height = 0;
    // Each side has to be in range and divisible by 4, so 322x240 fails because 322 % 4 = 2.
    if (!ParseInt(text.substr(0, x), 16, 640, width) ||
        !ParseInt(text.substr(x + 1), 16, 480, height) || width % 4 != 0 || height % 4 != 0)
        return false;
    // The options are written only after both sides pass, so a refused size leaves the previous
    // values.
    options.videoWidth = int(width);
    options.videoHeight = int(height);
    return true;
}

// Zero stands for an unknown name, and ParseCliOptions also uses zero to mean that no codec was
// given.
uint32_t VideoCodecForName(const std::string& name) {
    if (name == "mjpeg")
        return codec::kMjpa;
    if (name == "h263")
        return codec::kH263;
    if (name == "h264")
        return codec::kAvc1;
    return 0;
}

bool ParseHostPort(const std::string& text, cli_options_t& options) {
    // The last colon splits host from port, so "h:7000" gives port 7000. With no colon, substr(0,
    // npos) keeps the whole text as the host and the port is left unchanged.
    const size_t colon = text.rfind(':');
    options.host = text.substr(0, colon);
    // An empty host, as in ":7000", is refused.
    if (options.host.empty())
        return false;
    if (colon == std::string::npos)
        return true;
    long port = 0;
    // A port outside 1..65535 or with trailing text, such as "h:0" or "h:80a", is refused. The
    // host has already been written by then, but the whole parse ends with the refusal.
    if (!ParseInt(text.substr(colon + 1), 1, 65535, port))
        return false;
    options.port = uint16_t(port);
    return true;
}

}  // namespace

// The ranges and defaults in this text are written out by hand and match the checks below, such as
// the 19-character nickname, 400..1500 bytes and 1..30 fps, so a change to one needs the other
// too.
std::string CliUsage() {
    return "Usage: zorvi-cli --connect HOST[:PORT] [options]\n"
           "       zorvi-cli --connect HOST[:PORT] --list-conferences\n"
           "       zorvi-cli --direct HOST [options]\n"
           "       zorvi-cli --listen --answer accept|deny|ignore [options]\n"
           "\n"
           "Joins a conference on a reflector without a window, for scripts, bots and tests,\n"
           "or calls another client directly, or takes direct calls.\n"
           "Prints one JSON object per line for each event:\n"
           "  connected, participant-joined, participant-updated, participant-left,\n"
           "  chat (sender, target, text), motd, refused, stats, closed,\n"
           "  audio (participant, codec, datagrams, losses, state started/stopped/ended,\n"
           "  first_ms, late_ms_max: how late the latest block came, against the first),\n"
           "  audio-send (codec, state started/finished, start_ms, datagrams),\n"
           "  microphone (device, codec, live, blocks, datagrams; also when it stops working).\n"
           "  Times *_ms are the machine's monotonic clock in milliseconds.\n"
           "  video-frame (participant, codec, width, height, key, decode_us), snapshot,\n"
           "  video-stats (what we sent; also when leaving), video-received (per participant).\n"
           "  conferences (id, description of each), with --list-conferences.\n"
           "  listening (address, port), call (name, address), call-answered (answer),\n"
           "  call-turned-away (a denied caller, not answered), with --listen.\n"
           "Reads commands on standard input, one per line:\n"
           "  chat TEXT            say TEXT to everybody\n"
           "  private NAME TEXT    say TEXT to the participant called NAME only\n"
           "  stats                print a stats event\n"
           "  view NAME            watch NAME's video (video-frame events)\n"
           "  unview NAME          stop watching NAME's video\n"
           "  snapshot NAME FILE   write NAME's latest picture to FILE as PNG\n"
           "  video-stats          print video-stats and a video-received event per participant\n"
           "  freeze, unfreeze     keep sending the current picture (again every 10 s), or not\n"
           "  talk, untalk         with --microphone: turn the microphone on, or off\n"
           "                       (a microphone event tells the state and what was sent)\n"
           "  stop-video, start-video  stop our video source, or start it again\n"
           "  quit                 leave the conference and end (so does end of input)\n"
           "\n"
           "Options:\n"
           "  --connect HOST[:PORT]  reflector to join (port 7648 unless given)\n"
           "  --conference ID        conference ID to join (0..65535, default 0)\n"
           "  --list-conferences     print the reflector's conferences as JSON and end\n"
           "  --direct HOST          call the client at HOST directly (port 7648)\n"
           "  --listen               take direct calls on port 7648 (of --bind) while no\n"
           "                         session runs; needs --answer\n"
           "  --answer CHOICE        accept, deny (and deny the caller's name from then on)\n"
           "                         or ignore each call\n"
           "  --nickname NAME        name shown to the others (at most 19 characters)\n"
           "  --send-kbps N          maximum send rate in kbit/s (default 300)\n"
           "  --recv-kbps N          maximum receive rate in kbit/s (default 300)\n"
           "  --bind ADDRESS         local IPv4 address to use (several clients on one host)\n"
           "  --timeout SECONDS      give up when the reflector does not answer (default 30)\n"
           "  --ttl SECONDS          drop participants silent this long (default 30)\n"
           "  --packet-size BYTES    largest datagram to send, 400..1500 (default 550;\n"
           "                         above 1472 counts as 1472)\n"
           "  --send-audio FILE.wav  talk: speech from a 16-bit or float wave file at 8000 Hz\n"
           "                         (channels are mixed), sent in real time from the moment\n"
           "                         a participant listens; needs --codec\n"
           "  --microphone [DEVICE]  talk from a capture device (the sound system's default\n"
           "                         input unless DEVICE names one), live from the start to\n"
           "                         whoever listens; needs --codec\n"
           "  --push-to-talk         with --microphone: start silent; the talk command turns\n"
           "                         the microphone on and untalk off again\n"
           "  --codec NAME           codec to send with: g711u, g711a, g723-5.3, g723-6.3, g729\n"
           "  --record-audio DIR     listen: each participant's decoded audio is written to\n"
           "                         DIR/NAME.wav (DIR is made if missing)\n"
           "  --send-video SOURCE    send video: 'pattern' (a moving test picture) or a picture\n"
           "                         file (PNG, JPEG, BMP, PPM, ...), to those who watch us\n"
           "  --video-codec NAME     mjpeg (default), h263 or h264\n"
           "  --video-size WxH       picture size, up to 640x480, sides multiples of 4\n"
           "                         (default 320x240)\n"
           "  --fps N                frames per second, 1 to 30 (default 15)\n"
           "  --view-all             watch every participant's video\n"
           "  --rtp                  also receive participants that send RTP (needs UDP port\n"
           "                         24032 of --bind free)\n"
           "  --help                 this text\n"
           "\n"
           "Exit status: 0 after a session, 1 when joining failed, 2 for a bad command line\n"
           "or a file or device it names that cannot be used.\n";
}

cli_parse_t ParseCliOptions(const std::vector<std::string>& arguments) {
    cli_options_t options;
    bool connectGiven = false;
    // refuse builds a result with no options and the reason, and it is returned for the first
    // error found.
    const auto refuse = [](std::string why) { return cli_parse_t{std::nullopt, std::move(why)}; };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // --help ends the walk at once, so words after it go unchecked, while an error before it
        // has already returned.
        if (option == "--help" || option == "-h") {
            options.help = true;
            return {options, {}};
        }
        if (option == "--rtp") {
            options.rtp = true;
            continue;
        }
        if (option == "--microphone") {
            options.microphone = true;
            // The device name is optional: the next word is one unless it is an option.
            if (i + 1 < arguments.size() && arguments[i + 1].rfind("-", 0) != 0)
                options.microphoneDevice = arguments[++i];
            continue;
        }
        if (option == "--push-to-talk") {
            options.pushToTalk = true;
            continue;
        }
        // The nested conditional picks which flag field to set and assigns true to it by
        // reference.
        if (option == "--view-all" || option == "--list-conferences" || option == "--listen") {
            (option == "--view-all" ? options.viewAll
             : option == "--listen" ? options.listen
                                    : options.listConferences) = true;
            continue;
        }
        // Every option left needs a value. At the end of the list, a word starting with "--" is
        // reported as lacking a value and any other word as unexpected.
        if (i + 1 >= arguments.size())
            return refuse(option.rfind("--", 0) == 0 ? option + " needs a value"
                                                     : "unexpected argument: " + option);
        // The value is taken before the option is known. A stray word that is not last is
        // therefore paired with the next word and refused as an unknown option.
        const std::string& value = arguments[++i];
        long number = 0;
        if (option == "--connect") {
            // connectGiven is kept separately from host because --direct also fills host, and the
            // mode check below must tell the two apart.
            connectGiven = true;
            if (!ParseHostPort(value, options))
                return refuse("--connect wants HOST or HOST:PORT, not: " + value);
        } else if (option == "--direct") {
            // A colon is refused because direct calls go to a fixed port.
            if (value.empty() || value.find(':') != std::string::npos)
                return refuse("--direct wants a HOST (calls go to port 7648)");
            options.host = value;
            options.direct = true;
        } else if (option == "--answer") {
            if (value != "accept" && value != "deny" && value != "ignore")
                return refuse("--answer wants accept, deny or ignore, not: " + value);
            options.answer = value;
        } else if (option == "--conference") {
            if (!ParseInt(value, 0, 65535, number))
                return refuse("--conference wants a number from 0 to 65535");
            options.conferenceId = uint16_t(number);
        } else if (option == "--nickname") {
            // size() counts bytes, so a UTF-8 name with accented letters reaches the 19 limit with
            // fewer characters.
            if (value.empty() || value.size() > 19)
                return refuse("--nickname wants 1 to 19 characters");
            options.nickname = value;
        } else if (option == "--send-kbps" || option == "--recv-kbps") {
            if (!ParseInt(value, 1, 100000, number))
                return refuse(option + " wants a rate from 1 to 100000");
            (option == "--send-kbps" ? options.sendKbps : options.recvKbps) = int(number);
        } else if (option == "--bind") {
            in_addr address{};
            // inet_pton returns 1 only for a valid dotted IPv4 address, and only the text is kept,
            // not the parsed address.
            if (inet_pton(AF_INET, value.c_str(), &address) != 1)
                return refuse("--bind wants an IPv4 address");
            options.bindAddress = value;
        } else if (option == "--timeout" || option == "--ttl") {
            if (!ParseInt(value, 1, 3600, number))
                return refuse(option + " wants seconds from 1 to 3600");
            (option == "--timeout" ? options.timeoutSeconds : options.ttlSeconds) = int(number);
        } else if (option == "--packet-size") {
            if (!ParseInt(value, 400, 1500, number))
                return refuse("--packet-size wants bytes from 400 to 1500");
            options.packetSize = int(number);
        } else if (option == "--send-audio" || option == "--record-audio") {
            if (value.empty())
                return refuse(option + " wants a " +
                              (option == "--send-audio" ? "wave file" : "folder"));
            (option == "--send-audio" ? options.sendAudio : options.recordAudio) = value;
        } else if (option == "--codec") {
            // An empty optional means the name is not one of the five codecs.
            const std::optional<int> selection = CodecSelectionForName(value);
            if (!selection)
                return refuse("--codec wants g711u, g711a, g723-5.3, g723-6.3 or g729, not: " +
                              value);
            options.codecSelection = *selection;
        } else if (option == "--send-video") {
            if (value.empty())
                return refuse("--send-video wants 'pattern' or a picture file");
            options.sendVideo = value;
        } else if (option == "--video-codec") {
            // The name is assigned first and then tested, so an unknown name leaves 0 and is
            // refused.
            options.videoCodecType = VideoCodecForName(value);
            if (options.videoCodecType == 0)
                return refuse("--video-codec wants mjpeg, h263 or h264, not: " + value);
        } else if (option == "--video-size") {
            if (!ParseVideoSize(value, options))
                return refuse("--video-size wants WxH up to 640x480, sides multiples of 4");
        } else if (option == "--fps") {
            if (!ParseInt(value, 1, 30, number))
                return refuse("--fps wants a frame rate from 1 to 30");
            options.fps = int(number);
        } else {
            return refuse("unknown option: " + option);
        }
    }
    // At most one mode is allowed, found by counting the true flags: --connect with --listen
    // counts 2 and is refused.
    if (int(connectGiven) + int(options.direct) + int(options.listen) > 1)
        return refuse("--connect, --direct and --listen exclude each other");
    // --listen and --answer have to come together. The inequality catches both --listen without an
    // answer and an answer without --listen.
    if (options.listen != !options.answer.empty())
        return refuse(options.listen ? "--listen needs --answer accept|deny|ignore"
                                     : "--answer is for --listen");
    // Listing conferences needs a reflector, and with --direct the host is set but is not a
    // reflector.
    if (options.listConferences && (options.direct || options.host.empty()))
        return refuse("--list-conferences needs --connect HOST");
    // Outside --listen a host is required, from --connect or from --direct.
    if (options.host.empty() && !options.listen)
        return refuse("--connect HOST is required");
    // This is checked before the default below is filled in, so only a video codec the user named
    // is refused without --send-video.
    if (options.sendVideo.empty() && options.videoCodecType != 0)
        return refuse("--video-codec is for --send-video");
    if (options.videoCodecType == 0)
        options.videoCodecType = codec::kMjpa;
    // Only one audio source can send: a wave file or the microphone.
    if (!options.sendAudio.empty() && options.microphone)
        return refuse("--send-audio and --microphone exclude each other");
    // A negative selection means that no --codec was given.
    if (!options.sendAudio.empty() && options.codecSelection < 0)
        return refuse("--send-audio needs --codec NAME");
    if (options.microphone && options.codecSelection < 0)
        return refuse("--microphone needs --codec NAME");
    // A codec with neither audio source would have nothing to encode.
    if (options.sendAudio.empty() && !options.microphone && options.codecSelection >= 0)
        return refuse("--codec is for --send-audio FILE.wav or --microphone");
    // Push-to-talk only changes how the microphone starts, so it needs --microphone.
    if (options.pushToTalk && !options.microphone)
        return refuse("--push-to-talk is for --microphone");
    return {options, {}};
}
