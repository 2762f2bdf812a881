// RTP reception end to end: zorvi-cli --rtp registers with the test reflector, which relays
// the RTP of an independent sender (the ffmpeg command line, from the loopback address the
// reflector names as a fake participant's) to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/CWaveFile.h"
#include "tests/audio/g723/SegmentalSnr.h"
#include "tests/cli/VideoCompare.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempFolder.h"
#include "video/CGWorld.h"
#include "video/PictureFile.h"

namespace {

// Milliseconds allowed for joining, registering and the first frame; kEventMs bounds the waits for
// later events.
constexpr int kJoinMs = 15'000;
constexpr int kEventMs = 10'000;
// The scene, the snapshot and carol's announced picture all use this size. The first-frame check
// spells out 176 and 144 literally, so it has to change along with these values.
constexpr int kWidth = 176;
constexpr int kHeight = 144;
// ffmpeg stops after this many frames (-frames:v), and the first test expects bob to have decoded
// exactly this many. At 10 frames a second this is about 5 s of sending.
constexpr int kFrames = 50;
// The sender starts close to the end of the sequence numbers, so every stream passes 65535.
constexpr int kFirstSequence = 65510;
// Used both in carol's rtp-source record and as ffmpeg's -ssrc, so the stream matches the
// announced source.
constexpr const char* kSsrc = "4660";

// One codec under test. encoder holds the ffmpeg output options that are inserted after the input,
// and minPsnr is the floor the snapshot must exceed.
struct rtp_case_t {
    const char* name;
    const char* wireCode;     // what the fake participant's records describe
    const char* payloadType;  // what its records announce the source for
    std::vector<std::string> encoder;
    double minPsnr;
};

// 34 is the static RTP payload type for H.263. The mjpeg case gives ffmpeg its dynamic type 101
// explicitly, so the type it sends matches the one the reflector announces.
const rtp_case_t kCases[] = {
    {"h263",
     "h263",
     "34",
     {"-c:v", "h263", "-mb_info", "580", "-q:v", "2", "-rtpflags", "rfc2190"},
     30.0},
    {"mjpeg",
     "MJPG",
     "101",
     {"-c:v", "mjpeg", "-huffman", "default", "-pix_fmt", "yuvj420p", "-q:v", "2", "-payload_type",
      "101"},
     30.0},
};

// Each test gets its own reflector. Bob is loopback host 3, carol's sender address is host 4, and
// ffmpeg sends to port 24032 on host 1.
class RtpEndToEnd : public ::testing::Test {
protected:
    // Stops the test when no reflector port comes back. The sender address differs from bob's host
    // 3 and from the target host 1.
    void SetUp() override {
        port = StartTestReflector(reflector, kEventMs);
        ASSERT_GT(port, 0);
        sender = UniqueLoopbackAddress(4);
    }

    // Bob joins with RTP on; the reflector sees him register and open his RTP path.
    void JoinWithRtp() {
        // --view-all lets bob decode carol's video without sending a view command.
        bob = StartCliClient(port, "bob", 3, {"--rtp", "--view-all"});
        // The waits run in order: registration in conference 0, then an RTP path opened for bob's
        // own address, then bob's connected line. Matching on the address keeps some other
        // client's event from satisfying the wait.
        ASSERT_FALSE(
            reflector.WaitFor({"\"rtp-registered\"", "\"conference\": 0"}, kJoinMs).empty());
        ASSERT_FALSE(
            reflector.WaitFor({"\"rtp-opened\"", UniqueLoopbackAddress(3)}, kJoinMs).empty());
        ASSERT_FALSE(bob->WaitFor({"\"connected\""}, kJoinMs).empty());
    }

    // Carol, a fake participant at the sender's address, announces her source and picture.
    void AnnounceCarol(const rtp_case_t& c) {
        // Bob must see carol join before Send starts, so she is known to him before any of her RTP
        // arrives.
        reflector.WriteLine("participant " + sender + " carol");
        reflector.WriteLine("video " + sender + " " + c.wireCode + " " + std::to_string(kWidth) +
                            " " + std::to_string(kHeight));
        reflector.WriteLine("rtp-source " + sender + " " + kSsrc + " " + c.payloadType);
        reflector.WriteLine("rtp-sender " + sender);
        ASSERT_FALSE(bob->WaitFor({"participant-joined", "\"carol\""}, kJoinMs).empty());
    }

    // ffmpeg sends the picture as RTP from the sender's address to the reflector's RTP port.
    void Send(const rtp_case_t& c, const std::string& picture) {
        // -re paces reading at the input rate, and -loop 1 at 10 frames a second repeats the still
        // picture until -frames:v stops it.
        std::vector<std::string> arguments = {"-nostdin",
                                              "-hide_banner",
                                              "-loglevel",
                                              "error",
                                              "-re",
                                              "-loop",
                                              "1",
                                              "-framerate",
                                              "10",
                                              "-i",
                                              picture,
                                              "-frames:v",
                                              std::to_string(kFrames)};
        arguments.insert(arguments.end(), c.encoder.begin(), c.encoder.end());
        // localaddr binds ffmpeg's socket to the sender address, which is how the reflector ties
        // the datagrams to carol. pkt_size=600 caps each datagram, so a frame spans several of
        // them.
        const std::string target =
            "rtp://" + UniqueLoopbackAddress(1) + ":24032?localaddr=" + sender + "&pkt_size=600";
        // These options come before -f rtp and the target, because ffmpeg applies output options
        // to the next output named.
        arguments.insert(arguments.end(), {"-ssrc", kSsrc, "-seq", std::to_string(kFirstSequence),
                                           "-f", "rtp", target});
        // Only launches ffmpeg; Finish waits for it to exit.
        ASSERT_TRUE(ffmpeg.Start("/usr/bin/ffmpeg", arguments));
    }

    // Carol leaves once ffmpeg is done: bob's final counters of her video.
    std::string Finish() {
        // Allows 60 s for ffmpeg to exit with status 0. Only then does carol leave, which makes
        // bob print his final counters for her video.
        EXPECT_EQ(ffmpeg.WaitForExit(60'000), 0);
        reflector.WriteLine("leave " + sender);
        // Read the reflector's lines up to here, the datagrams it dropped among them.
        EXPECT_FALSE(reflector.WaitFor({"\"ok\"", "\"leave\""}, kEventMs).empty());
        // Returns an empty string on timeout; every caller asserts that it is not empty.
        return bob->WaitFor({"\"video-received\"", "\"carol\"", "\"final\":true"}, kEventMs);
    }

    CPeerProcess reflector;
    CPeerProcess ffmpeg;
    int port = 0;
    std::string sender;
    std::unique_ptr<CPeerProcess> bob;
};

// Bob joins anew for each case and is reset at the end of it, while the reflector and the sender
// address stay the same for every case.
TEST_F(RtpEndToEnd, IndependentSenderReachesTheParticipantAcrossTheSequenceWrap) {
    for (const rtp_case_t& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The same scene serves as ffmpeg's input PNG and as the reference for PSNR.
        CGWorld scene(MakeRect(0, 0, kHeight, kWidth));
        DrawScene(scene);
        ASSERT_TRUE(SavePngFile(scene, folder.File("scene.png")));
        ASSERT_NO_FATAL_FAILURE(JoinWithRtp());
        ASSERT_NO_FATAL_FAILURE(AnnounceCarol(c));
        ASSERT_NO_FATAL_FAILURE(Send(c, folder.File("scene.png")));

        // The address check shows the frame was relayed from the sender address, and the size
        // check shows the picture matches carol's video record.
        const std::string first = bob->WaitFor({"\"video-frame\"", "\"carol\""}, kJoinMs);
        ASSERT_FALSE(first.empty());
        EXPECT_NE(first.find("\"address\":\"" + sender + "\""), std::string::npos);
        EXPECT_NE(first.find("\"width\":176,\"height\":144"), std::string::npos);
        // The closing brace makes this match exactly 10 frames as the last field, so a count such
        // as 100 never matches.
        ASSERT_FALSE(bob->WaitFor({"\"video-frame\"", "\"frames\":10}"}, kEventMs).empty());
        bob->WriteLine("snapshot carol " + folder.File("snapshot.png"));
        ASSERT_FALSE(bob->WaitFor({"\"snapshot\"", "\"carol\""}, kEventMs).empty());
        CGWorld snapshot(MakeRect(0, 0, kHeight, kWidth));
        ASSERT_TRUE(LoadPictureFile(folder.File("snapshot.png"), snapshot));
        const double psnr = Psnr(scene, snapshot);
        std::printf("%s over RTP: snapshot PSNR %.1f dB\n", c.name, psnr);
        EXPECT_GT(psnr, c.minPsnr);

        // Zero lost, dropped and decode errors, together with exactly 50 decoded frames, show that
        // the frames after the wrap came through too.
        const std::string received = Finish();
        ASSERT_FALSE(received.empty());
        // Every frame came through, those after the wrap included.
        EXPECT_EQ(JsonNumber(received, "decoded"), kFrames);
        EXPECT_EQ(JsonNumber(received, "lost"), 0);
        EXPECT_EQ(JsonNumber(received, "dropped"), 0);
        EXPECT_EQ(JsonNumber(received, "decode_errors"), 0);
        // Bob exits before reset, so the next case can start a new bob on the same host.
        bob->WriteLine("quit");
        EXPECT_EQ(bob->WaitForExit(kEventMs), 0);
        bob.reset();
    }
}

// Only the h263 case runs here. The drop setting is sent before ffmpeg starts, so losses fall
// anywhere in the stream, and each drop is logged as rtp-dropped.
TEST_F(RtpEndToEnd, LostDatagramsAreCountedAndLaterFramesStillDecode) {
    const rtp_case_t& c = kCases[0];
    TempFolder folder;
    CGWorld scene(MakeRect(0, 0, kHeight, kWidth));
    DrawScene(scene);
    ASSERT_TRUE(SavePngFile(scene, folder.File("scene.png")));
    ASSERT_NO_FATAL_FAILURE(JoinWithRtp());
    ASSERT_NO_FATAL_FAILURE(AnnounceCarol(c));
    reflector.WriteLine("rtp-drop-every 9");
    ASSERT_NO_FATAL_FAILURE(Send(c, folder.File("scene.png")));
    const std::string received = Finish();
    ASSERT_FALSE(received.empty());
    // Count covers only lines already read. Finish's wait for the leave acknowledgement has read
    // every drop logged before it.
    const int dropped = reflector.Count({"\"rtp-dropped\""});
    ASSERT_GT(dropped, 0);
    // The last datagram may be the dropped one: no later one shows it missing.
    EXPECT_GE(JsonNumber(received, "lost"), dropped - 1);
    EXPECT_LE(JsonNumber(received, "lost"), dropped);
    // decoded above zero but below 50 shows that frames were lost and that decoding went on after
    // the losses.
    EXPECT_GT(JsonNumber(received, "dropped"), 0);
    EXPECT_GT(JsonNumber(received, "decoded"), 0);
    EXPECT_LT(JsonNumber(received, "decoded"), kFrames);
}

// Without --rtp, bob's records carry one capabilities and level pair and no control connection is
// made. After JoinWithRtp they carry the other pair.
TEST_F(RtpEndToEnd, RecordsSayWeTakeRtpOnlyWhenAskedTo) {
    bob = StartCliClient(port, "bob", 3, {});
    const std::string plain =
        reflector.WaitFor({"\"record-flags\"", UniqueLoopbackAddress(3)}, kJoinMs);
    ASSERT_FALSE(bob->WaitFor({"\"connected\""}, kJoinMs).empty());
    // Prints the whole record line when the check fails.
    EXPECT_NE(plain.find("\"capabilities\": 164, \"level\": 40"), std::string::npos) << plain;
    EXPECT_EQ(reflector.Count({"\"control-connected\""}), 0);
    bob->WriteLine("quit");
    EXPECT_EQ(bob->WaitForExit(kEventMs), 0);

    // With RTP on, the first record goes out before registering ends; later ones say so.
    ASSERT_NO_FATAL_FAILURE(JoinWithRtp());
    ASSERT_FALSE(
        reflector.WaitFor({"\"record-flags\"", "\"capabilities\": 132, \"level\": 41"}, kJoinMs)
            .empty());
}

// control-silent makes the reflector ignore control messages. Timing starts when its log of the
// type 2 message is read, so the window of 4 to 6.5 s is wide on both sides.
TEST_F(RtpEndToEnd, AReflectorThatNeverAnswersHoldsTheFirstRecordBackAboutFiveSeconds) {
    reflector.WriteLine("control-silent");
    ASSERT_FALSE(reflector.WaitFor({"\"ok\"", "control-silent"}, kEventMs).empty());
    bob = StartCliClient(port, "bob", 3, {"--rtp", "--timeout", "20"});
    ASSERT_FALSE(reflector.WaitFor({"\"control-message\"", "\"type\": 2"}, kJoinMs).empty());
    const auto asked = std::chrono::steady_clock::now();
    const std::string first =
        reflector.WaitFor({"\"record-flags\"", UniqueLoopbackAddress(3)}, kJoinMs);
    ASSERT_FALSE(first.empty());
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    std::printf("first record %.2f s after the unanswered opening\n", waited);
    EXPECT_GT(waited, 4.0);
    EXPECT_LT(waited, 6.5);
    // Registration is not retried, RTP is not opened, but our records say we take it.
    ASSERT_FALSE(bob->WaitFor({"\"connected\""}, kJoinMs).empty());
    EXPECT_FALSE(
        reflector.WaitFor({"\"record-flags\"", "\"capabilities\": 132, \"level\": 41"}, kJoinMs)
            .empty());
    // Neither an RTP path nor any control message of type 48 shows up, so registration was tried
    // only once.
    EXPECT_EQ(reflector.Count({"\"rtp-opened\""}), 0);
    EXPECT_EQ(reflector.Count({"\"type\": 48"}), 0);
}

// A file that cannot be read gives an empty vector. The recording is not asserted, so its size
// check fails instead.
std::vector<int16_t> Samples(const std::string& path) {
    wave_t wave;
    return ReadWaveFile(path, &wave) == 0 ? wave.samples : std::vector<int16_t>{};
}

// espeak-ng writes speech at its own rate. sox converts it to 8 kHz 16-bit mono, and ffmpeg codes
// it as G.723.1 at 6300 bit/s, then decodes those same frames into reference.wav.
TEST_F(RtpEndToEnd, G7231FramesFromASmallSenderAreDecodedAndRecorded) {
    if (access("/usr/bin/espeak-ng", X_OK) != 0 || access("/usr/bin/sox", X_OK) != 0)
        GTEST_SKIP() << "espeak-ng and sox make the speech; one of them is missing";
    TempFolder folder;
    // Speech at 8 kHz, its G.723.1 frames at 6.3 kbit/s, and what an independent decoder
    // makes of those frames.
    ASSERT_TRUE(RunToEnd({"/usr/bin/espeak-ng", "-w", folder.File("speech22.wav"),
                          "Speech over RTP reaches the recording. One, two, three, four."}));
    ASSERT_TRUE(RunToEnd({"/usr/bin/sox", "-D", folder.File("speech22.wav"), "-r", "8000", "-b",
                          "16", "-c", "1", folder.File("speech.wav")}));
    ASSERT_TRUE(RunToEnd({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-i",
                          folder.File("speech.wav"), "-c:a", "g723_1", "-b:a", "6300", "-f",
                          "g723_1", folder.File("speech.tco")}));
    ASSERT_TRUE(RunToEnd({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-f", "g723_1", "-i",
                          folder.File("speech.tco"), "-ar", "8000", "-ac", "1",
                          folder.File("reference.wav")}));

    // --record-audio writes each participant's audio under the heard folder; carol's ends up in
    // heard/carol.wav.
    bob = StartCliClient(port, "bob", 3, {"--rtp", "--record-audio", folder.File("heard")});
    ASSERT_FALSE(reflector.WaitFor({"\"rtp-opened\"", UniqueLoopbackAddress(3)}, kJoinMs).empty());
    reflector.WriteLine("participant " + sender + " carol");
    // Payload type 4 is G.723's static RTP type. Carol gets no video record here, only the RTP
    // source.
    reflector.WriteLine("rtp-source " + sender + " 0x5150 4");
    reflector.WriteLine("rtp-sender " + sender);
    ASSERT_FALSE(bob->WaitFor({"participant-joined", "\"carol\""}, kJoinMs).empty());

    // Three frames a datagram, numbered across the wrap.
    CPeerProcess talker;
    ASSERT_TRUE(talker.Start(
        "/usr/bin/env", {"python3", SourcePath("tests/peers/rtp_audio_sender.py"), "--from", sender,
                         "--to", UniqueLoopbackAddress(1) + ":24032", "--ssrc", "0x5150", "--seq",
                         "65530", "--frames", "3", folder.File("speech.tco")}));
    // From 65530 the sequence numbers run up to 65535 in six datagrams, so more than six datagrams
    // means the wrap was crossed.
    const std::string sent = talker.WaitFor({"\"sent\""}, 60'000);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(talker.WaitForExit(kEventMs), 0);
    const long datagrams = JsonNumber(sent, "datagrams");
    EXPECT_GT(datagrams, 6);
    // Bob's stopped line must report the same datagram count. The trailing comma keeps a count
    // such as 12 from matching 120.
    const std::string heard = bob->WaitFor({"\"audio\"", "\"carol\"", "\"stopped\"",
                                            "\"datagrams\":" + std::to_string(datagrams) + ","},
                                           kJoinMs);
    ASSERT_FALSE(heard.empty());
    bob->WriteLine("quit");
    EXPECT_EQ(bob->WaitForExit(kEventMs), 0);

    const std::vector<int16_t> speech = Samples(folder.File("speech.wav"));
    const std::vector<int16_t> reference = Samples(folder.File("reference.wav"));
    const std::vector<int16_t> recording = Samples(folder.File("heard/carol.wav"));
    ASSERT_FALSE(speech.empty());
    ASSERT_FALSE(reference.empty());
    // The recording may fall short of the speech by up to 240 samples, which is one 30 ms G.723.1
    // frame at 8 kHz.
    EXPECT_GE(recording.size() + 240, speech.size());
    // Against the source, the SNR includes the codec's own loss. Against ffmpeg's decoding of the
    // same frames, it measures bob's decoder alone, which is why that floor is higher.
    const zorvi::test::SnrResult source = zorvi::test::SegmentalSnr(speech, recording, 800);
    const zorvi::test::SnrResult independent = zorvi::test::SegmentalSnr(reference, recording, 800);
    std::printf(
        "G.723.1 over RTP: segmental SNR %.1f dB against the source (delay %d samples), "
        "%.1f dB against ffmpeg's decoding of the same frames\n",
        source.segmentalSnr, source.delay, independent.segmentalSnr);
    // Stores the value in gtest's output report.
    RecordProperty("segmental_snr_db", std::to_string(source.segmentalSnr));
    EXPECT_GE(source.segmentalSnr, 7.0);
    EXPECT_GE(independent.segmentalSnr, 12.0);
}

}  // namespace
