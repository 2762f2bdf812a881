/*
 * Checks how zorvi-cli reads its command line, and three helpers it uses. ParseCliOptions returns
 * a cli_parse_t: `options` is set on success, and on failure it is empty with a non-empty `error`.
 * The tests check three things about it: the fields that good lines set and their defaults, the
 * combinations and values it refuses, and that CliUsage mentions each option. The last three tests
 * cover the other helpers. RecordingFileName makes a wire name safe as a file name. CAudioRecorder
 * measures lateness against a fake clock installed through SetClock. The JsonLine builder escapes
 * text and converts it from Mac Roman.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "audio/AudioCodecIds.h"
#include "cli/CAudioRecorder.h"
#include "cli/CliOptions.h"
#include "cli/JsonLine.h"
#include "foundation/CClock.h"
#include "foundation/FourCC.h"

namespace {

TEST(CliOptions, GoodCommandLines) {
    auto parsed =
        ParseCliOptions({"--connect", "refl.example:7000", "--conference", "12", "--nickname",
                         "bob", "--send-kbps", "64", "--bind", "127.0.0.2", "--ttl", "5"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->host, "refl.example");
    EXPECT_EQ(parsed.options->port, 7000);
    EXPECT_EQ(parsed.options->conferenceId, 12);
    EXPECT_EQ(parsed.options->sendKbps, 64);
    EXPECT_EQ(parsed.options->ttlSeconds, 5);
    // With no port after the host, --connect uses 7648, the same port a listener binds.
    EXPECT_EQ(ParseCliOptions({"--connect", "host"}).options->port, 7648);
    // Datagrams as small as the packet-size preference's default unless told otherwise.
    EXPECT_EQ(ParseCliOptions({"--connect", "host"}).options->packetSize, 550);
    EXPECT_EQ(ParseCliOptions({"--connect", "host", "--packet-size", "1400"}).options->packetSize,
              1400);
    EXPECT_TRUE(ParseCliOptions({"--help"}).options->help);
}

// --direct accepts only a bare host and always uses port 7648. --listen needs --answer with one of
// the three shown words and leaves `host` empty.
TEST(CliOptions, ConferenceListsAndDirectCalls) {
    auto listing = ParseCliOptions({"--connect", "refl:7000", "--list-conferences"});
    ASSERT_TRUE(listing.options) << listing.error;
    EXPECT_TRUE(listing.options->listConferences);
    auto calling = ParseCliOptions({"--direct", "10.0.0.7", "--nickname", "ann"});
    ASSERT_TRUE(calling.options) << calling.error;
    EXPECT_TRUE(calling.options->direct);
    EXPECT_EQ(calling.options->host, "10.0.0.7");
    EXPECT_EQ(calling.options->port, 7648);
    for (const char* answer : {"accept", "deny", "ignore"}) {
        auto listening = ParseCliOptions({"--listen", "--answer", answer, "--bind", "127.0.0.5"});
        ASSERT_TRUE(listening.options) << answer << ": " << listening.error;
        EXPECT_TRUE(listening.options->listen);
        EXPECT_EQ(listening.options->answer, answer);
        EXPECT_TRUE(listening.options->host.empty());
    }

    // Each line must yield no options. The refused cases are --listen or --answer alone, an
    // unknown answer, a port on --direct, --list-conferences without --connect, and any mix of
    // --listen, --direct and --connect.
    const std::vector<std::vector<std::string>> refused = {
        {"--listen"},
        {"--answer", "accept"},
        {"--listen", "--answer", "maybe"},
        {"--listen", "--answer", "accept", "--connect", "host"},
        {"--direct", "host", "--connect", "host"},
        {"--connect", "host", "--direct", "host"},
        {"--direct", "host", "--listen", "--answer", "deny"},
        {"--direct", "host:7000"},
        {"--list-conferences"},
        {"--direct", "host", "--list-conferences"},
    };
    // Printing only the first argument and the count is enough to tell the cases apart.
    for (const std::vector<std::string>& arguments : refused)
        EXPECT_FALSE(ParseCliOptions(arguments).options) << arguments[0] << " " << arguments.size();
}

// Each --codec name maps to one selection constant. Names are case-sensitive, since "G711U" is
// refused below, and --codec is refused without an audio source.
TEST(CliOptions, AudioOptionsNameTheirCodec) {
    const struct {
        const char* name;
        int selection;
    } codecs[] = {{"g711u", kAudioCodecUlaw},
                  {"g711a", kAudioCodecAlaw},
                  {"g723-5.3", kAudioCodecG723_53},
                  {"g723-6.3", kAudioCodecG723_63},
                  {"g729", kAudioCodecG729}};
    for (const auto& codec : codecs) {
        auto parsed = ParseCliOptions(
            {"--connect", "host", "--send-audio", "talk.wav", "--codec", codec.name});
        ASSERT_TRUE(parsed.options) << codec.name << ": " << parsed.error;
        EXPECT_EQ(parsed.options->codecSelection, codec.selection) << codec.name;
        EXPECT_EQ(parsed.options->sendAudio, "talk.wav");
    }
    auto listening = ParseCliOptions({"--connect", "host", "--record-audio", "heard"});
    ASSERT_TRUE(listening.options);
    EXPECT_EQ(listening.options->recordAudio, "heard");
    // With no --codec, the selection stays at -1.
    EXPECT_EQ(listening.options->codecSelection, -1);
    for (const char* option : {"--send-audio", "--codec", "--record-audio"})
        EXPECT_NE(CliUsage().find(option), std::string::npos) << option;
}

// The device name after --microphone is optional: an option that follows is not one.
TEST(CliOptions, MicrophoneTakesAnOptionalDevice) {
    // An argument that is itself an option is not taken as the device, whichever side of
    // --microphone it stands on.
    const struct {
        std::vector<std::string> arguments;
        const char* device;
        bool pushToTalk;
    } cases[] = {
        {{"--microphone", "--codec", "g711u"}, "", false},
        {{"--codec", "g711u", "--microphone"}, "", false},
        {{"--microphone", "USB Headset Mono", "--codec", "g729"}, "USB Headset Mono", false},
        {{"--microphone", "--push-to-talk", "--codec", "g711a"}, "", true},
        {{"--push-to-talk", "--codec", "g711a", "--microphone", "pulse"}, "pulse", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--connect", "host"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const cli_parse_t parsed = ParseCliOptions(arguments);
        ASSERT_TRUE(parsed.options) << c.device << ": " << parsed.error;
        EXPECT_TRUE(parsed.options->microphone);
        EXPECT_EQ(parsed.options->microphoneDevice, c.device);
        EXPECT_EQ(parsed.options->pushToTalk, c.pushToTalk) << c.device;
        // Every case names a codec, because --microphone without --codec is refused below.
        EXPECT_GE(parsed.options->codecSelection, 0);
    }
    for (const char* text : {"--microphone [DEVICE]", "--push-to-talk", "talk, untalk"})
        EXPECT_NE(CliUsage().find(text), std::string::npos) << text;
}

// Video codec names map to FourCC types: mjpeg to "mjpa", h263 to "h263" and h264 to "avc1".
TEST(CliOptions, VideoOptions) {
    auto sending = ParseCliOptions({"--connect", "host", "--send-video", "pattern", "--video-codec",
                                    "h264", "--video-size", "176x144", "--fps", "30"});
    ASSERT_TRUE(sending.options) << sending.error;
    EXPECT_EQ(sending.options->sendVideo, "pattern");
    EXPECT_EQ(sending.options->videoCodecType, FourCC("avc1"));
    EXPECT_EQ(sending.options->videoWidth, 176);
    EXPECT_EQ(sending.options->videoHeight, 144);
    EXPECT_EQ(sending.options->fps, 30);
    EXPECT_FALSE(sending.options->viewAll);

    const struct {
        const char* name;
        uint32_t type;
    } codecs[] = {{"mjpeg", FourCC("mjpa")}, {"h263", FourCC("h263")}, {"h264", FourCC("avc1")}};
    for (const auto& codec : codecs) {
        auto parsed = ParseCliOptions(
            {"--connect", "host", "--send-video", "scene.png", "--video-codec", codec.name});
        ASSERT_TRUE(parsed.options) << codec.name;
        EXPECT_EQ(parsed.options->videoCodecType, codec.type) << codec.name;
    }

    // Defaults: Motion JPEG at 320 x 240 and 15 frames per second; --view-all takes no value.
    auto watching = ParseCliOptions({"--connect", "host", "--view-all", "--send-video", "x.ppm"});
    ASSERT_TRUE(watching.options) << watching.error;
    EXPECT_TRUE(watching.options->viewAll);
    // --rtp defaults to off.
    EXPECT_FALSE(watching.options->rtp);
    auto rtp = ParseCliOptions({"--connect", "host", "--rtp", "--view-all"});
    ASSERT_TRUE(rtp.options) << rtp.error;
    EXPECT_TRUE(rtp.options->rtp);
    // These defaults are read from `watching`, which set neither codec, size nor fps.
    EXPECT_EQ(watching.options->videoCodecType, FourCC("mjpa"));
    EXPECT_EQ(watching.options->videoWidth, 320);
    EXPECT_EQ(watching.options->videoHeight, 240);
    EXPECT_EQ(watching.options->fps, 15);
    for (const char* option : {"--send-video", "--video-codec", "--video-size", "--fps",
                               "--view-all", "--rtp", "view NAME", "unview NAME", "snapshot NAME"})
        EXPECT_NE(CliUsage().find(option), std::string::npos) << option;
}

// Each case must fail with a message. Some cases mark the edges of a range against values accepted
// above: packet size 399 and 1501 are refused while 550 and 1400 pass, fps 0 and 31 are refused
// while 30 passes, and conference -1 and 65536 are refused while 12 passes. The sizes 641x480,
// 640x484, 322x240 and 12x12 are refused, while 176x144 and 320x240 pass.
TEST(CliOptions, BadCommandLinesSayWhy) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--connect"},
        {"--connect", ":7000"},
        {"--connect", "host:0"},
        {"--connect", "host:70000"},
        {"--connect", "host", "--conference", "-1"},
        {"--connect", "host", "--conference", "65536"},
        {"--connect", "host", "--nickname", "a-name-much-too-long-for-it"},
        {"--connect", "host", "--send-kbps", "fast"},
        {"--connect", "host", "--bind", "localhost"},
        {"--connect", "host", "--packet-size", "399"},
        {"--connect", "host", "--packet-size", "1501"},
        {"--connect", "host", "--frobnicate", "1"},
        {"stray"},
        {"--connect", "host", "--send-audio", "talk.wav"},
        {"--connect", "host", "--codec", "g711u"},
        {"--connect", "host", "--send-audio", "talk.wav", "--codec", "g722"},
        {"--connect", "host", "--send-audio", "talk.wav", "--codec", "G711U"},
        {"--connect", "host", "--send-audio", "", "--codec", "g711u"},
        {"--connect", "host", "--record-audio", ""},
        {"--connect", "host", "--microphone"},
        {"--connect", "host", "--microphone", "--send-audio", "talk.wav", "--codec", "g711u"},
        {"--connect", "host", "--push-to-talk"},
        {"--connect", "host", "--send-audio", "talk.wav", "--codec", "g711u", "--push-to-talk"},
        {"--connect", "host", "--record-audio"},
        {"--connect", "host", "--send-video", ""},
        {"--connect", "host", "--video-codec", "mjpeg"},
        {"--connect", "host", "--send-video", "pattern", "--video-codec", "vp8"},
        {"--connect", "host", "--video-size", "641x480"},
        {"--connect", "host", "--video-size", "640x484"},
        {"--connect", "host", "--video-size", "322x240"},
        {"--connect", "host", "--video-size", "12x12"},
        {"--connect", "host", "--video-size", "320"},
        {"--connect", "host", "--video-size", "320x"},
        {"--connect", "host", "--fps", "0"},
        {"--connect", "host", "--fps", "31"},
        {"--connect", "host", "--fps"},
    };
    for (const auto& arguments : cases) {
        auto parsed = ParseCliOptions(arguments);
        EXPECT_FALSE(parsed.options) << testing::PrintToString(arguments);
        EXPECT_FALSE(parsed.error.empty());
    }
}

// Names come from the wire: none may leave the recording folder or hide in it.
TEST(RecordingFileName, StaysInsideItsFolder) {
    // Slashes, backslashes, tabs and DEL become '_'. A leading dot also becomes '_', so
    // "../../etc/passwd" turns into "_._.._etc_passwd". An empty name becomes "participant", and
    // valid UTF-8 is kept. After 63 'x' bytes, the two-byte é is dropped whole, never split.
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"alice", "alice.wav"},
        {"../../etc/passwd", "_._.._etc_passwd.wav"},
        {"..", "_..wav"},
        {".hidden", "_hidden.wav"},
        {"a/b\\c", "a_b_c.wav"},
        {std::string("tab\there\x7F", 9), "tab_here_.wav"},
        {"", "participant.wav"},
        {"caf\xC3\xA9", "caf\xC3\xA9.wav"},
        {std::string(63, 'x') + "\xC3\xA9", std::string(63, 'x') + ".wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingFileName(c.name), c.file) << c.name;
}

// The recorder tells how late blocks came against the first (what a listener's playout delay
// must cover); a pause in the talk is silence, not lateness.
TEST(AudioRecorder, LatenessAgainstTheFirstBlock) {
    // From these cases, 240 stereo frames are 30 ms, which makes 8 frames per ms. Worked example:
    // in {0,30,160,190} the third block is due at 60 and arrives at 160, so it is 100 ms late; the
    // fourth follows it. The pause case plays 2 blocks (480 frames) and fills the 3000 ms gap
    // after the second block's end with 24000 frames of silence, 24480 in all, with no lateness.
    const struct {
        const char* what;
        std::vector<int64_t> arrivalsMs;  // of 30 ms blocks
        int64_t lateMsMax;
        uint64_t frames;
    } cases[] = {
        {"on time", {0, 30, 60, 90}, 0, 960},
        {"early blocks are not late", {0, 10, 20, 30}, 0, 960},
        {"one block 100 ms late, the rest follow it", {0, 30, 160, 190}, 100, 960},
        {"a burst after a stall", {0, 130, 130, 130}, 100, 960},
        {"a pause of 3 s is written as silence", {0, 3030}, 0, 24480},
    };
    const std::string path = ::testing::TempDir() + "/zorvi-recorder-lateness.wav";
    // The 480 samples are 240 interleaved stereo frames, all at the same level of 1000.
    const std::vector<int16_t> stereo(2 * 240, 1000);
    for (const auto& c : cases) {
        CFakeClock clock;
        // The fake clock is installed globally. The inner scope ends the recorder while the clock
        // is still installed and still alive.
        SetClock(&clock);
        {
            CAudioRecorder recorder(path);
            int64_t at = 0;
            for (const int64_t arrival : c.arrivalsMs) {
                // The clock advances by the difference from the last arrival, so it stands exactly
                // at each arrival when Play is called.
                clock.AdvanceMillis(arrival - at);
                at = arrival;
                recorder.Play(stereo.data(), int(stereo.size() * sizeof(int16_t)));
            }
            EXPECT_EQ(recorder.GetLateMsMax(), c.lateMsMax) << c.what;
            EXPECT_EQ(recorder.GetFrames(), c.frames) << c.what;
        }
        // This unsets the clock before `clock` goes out of scope, so no later code reads a
        // destroyed object.
        SetClock(nullptr);
    }
    // All cases write to the same temporary file, which is removed once at the end.
    std::remove(path.c_str());
}

TEST(JsonLine, EscapesAndConvertsMacRoman) {
    const std::string line = JsonLine("chat")
                                 .MacText("text", "caf\x8E \"q\"\n\x01")
                                 .Null("target")
                                 .Integer("n", -3)
                                 .Finish();
    EXPECT_EQ(line,
              "{\"event\":\"chat\",\"text\":\"caf\xC3\xA9 \\\"q\\\"\\n\\u0001\",\"target\":null,"
              "\"n\":-3}");
}

}  // namespace
