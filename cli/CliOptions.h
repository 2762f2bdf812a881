#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of zorvi-cli.
struct cli_options_t {
    std::string host;
    uint16_t port = 7648;
    uint16_t conferenceId = 0;
    std::string nickname = "zorvi-cli";
    int sendKbps = 300;
    int recvKbps = 300;
    std::string bindAddress;       // dotted; empty = any
    int timeoutSeconds = 30;       // to the first datagram from the reflector
    int ttlSeconds = 30;           // silence after which a participant is dropped
    int packetSize = 550;          // the largest datagram sent, as the preference's default
    std::string sendAudio;         // wave file of speech to talk, empty = none
    int codecSelection = -1;       // audio codec id to send with; -1 = not given
    std::string recordAudio;       // folder for the participants' recordings, empty = none
    bool microphone = false;       // talk from a capture device
    std::string microphoneDevice;  // its name; empty = the sound system's default input
    bool pushToTalk = false;       // with microphone: silent until the "talk" command

    std::string sendVideo;        // "pattern" or a picture file; empty = no video
    uint32_t videoCodecType = 0;  // compressor type; 0 = not given (Motion JPEG)
    int videoWidth = 320;
    int videoHeight = 240;
    int fps = 15;
    bool viewAll = false;  // watch every participant's video
    bool rtp = false;      // register with the reflector for RTP media

    bool listConferences = false;  // print the reflector's conferences and end
    bool listen = false;           // take direct calls instead of joining a reflector
    std::string answer;            // with listen: "accept", "deny" or "ignore"
    bool direct = false;           // `host` is a peer we call directly
    bool help = false;
};

struct cli_parse_t {
    std::optional<cli_options_t> options;
    std::string error;  // why the command line was refused
};

cli_parse_t ParseCliOptions(const std::vector<std::string>& arguments);
std::string CliUsage();
