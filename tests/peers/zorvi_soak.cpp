// A long run of one zorvi-cli (alice) in a busy, lossy conference on loopback, checking that it
// neither grows nor loses anything:
//   - the test reflector drops every 20th datagram it relays (5 %, both ways);
//   - bob (a second zorvi-cli) sends video and audio, carol (a third) audio; alice and bob chat
//     both ways every two seconds, so lost chat items must come back through retransmission;
//   - three more video senders and 20 participants that join and leave come from the
//     reflector's address, with 5 % of their video lost too;
//   - a malformed datagram reaches alice every second.
// Alice's resident memory, open descriptors and threads are sampled every 10 seconds. Prints a
// JSON summary; the exit status is 0 when memory grows less than 256 KB a minute after the
// first minute, descriptors and threads stay flat and every chat line was shown exactly once.
//
//   zorvi_soak [--minutes 60]      (needs ZORVI_BUILD_DIR and ZORVI_SOURCE_DIR)
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/CWaveFile.h"
#include "tests/peers/CForgedPeers.h"
#include "tests/peers/CPeerProcess.h"

namespace {

constexpr int kWaitMs = 20'000;
constexpr int kChurners = 20;
constexpr int kForgedVideo = 3;
constexpr int kLossEvery = 20;  // 5 %
constexpr double kMaxSlopeKbPerMinute = 256;

// Speech-like sound for as long as the run lasts: a 300 Hz voice with a slow envelope.
bool WriteSpeech(const std::string& path, int seconds) {
    std::vector<int16_t> samples(size_t(seconds) * 8000);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 8000;
        const double envelope = 0.5 - 0.5 * std::cos(2 * M_PI * 0.5 * t);
        samples[i] = int16_t(8000 * envelope * std::sin(2 * M_PI * 300 * t));
    }
    const std::vector<uint8_t> wave = BuildWave(samples.data(), samples.size(), 1, 8000);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(wave.data(), 1, wave.size(), file) == wave.size();
    return std::fclose(file) == 0 && written;
}

// Chat lines one client showed from another, by text.
void CountChat(const std::string& line, const std::string& prefix,
               std::map<std::string, int>& shown) {
    if (JsonField(line, "event") != "chat")
        return;
    const std::string text = JsonField(line, "text");
    if (text.rfind(prefix, 0) == 0)
        ++shown[text];
}

// Least-squares slope of y over x.
double Slope(const std::vector<std::pair<double, double>>& points) {
    if (points.size() < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = double(points.size());
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

struct churner_t {
    forged_participant_t peer;
    bool present = false;
    int64_t toggleUs = 0;
};

class CSoak {
public:
    explicit CSoak(int minutes) : fMinutes(minutes) {}
    ~CSoak() {
        if (!fFolder.empty())
            std::filesystem::remove_all(fFolder);
    }
    // 0 when every check holds, 1 when one fails, 2 when the run could not be made.
    int Run();

private:
    bool Start();
    void Pump(CPeerProcess& process, const std::string& chatPrefix,
              std::map<std::string, int>& shown);
    void PumpAll(const std::string& chatPrefix = "");
    void Churn(int64_t now);
    void Malformed();

    const int fMinutes;
    std::string fFolder;
    CPeerProcess fReflector;
    std::unique_ptr<CPeerProcess> fAlice, fBob, fCarol;
    CForgedPeers fPeers;
    std::vector<forged_participant_t> fCameras;
    std::vector<churner_t> fChurners;
    std::vector<uint8_t> fJpeg;
    std::mt19937 fRandom{20'261'213};
    std::map<std::string, int> fAliceShown;  // bob's lines at alice
    std::map<std::string, int> fBobShown;    // alice's lines at bob
    int fChatLines = 0;
    uint64_t fAliceFrames = 0;
    int fJoins = 0;
    int fLeaves = 0;
    int fMalformed = 0;
};

bool CSoak::Start() {
    char folder[] = "/tmp/zorvi-soak-XXXXXX";
    if (!mkdtemp(folder))
        return false;
    fFolder = folder;
    const std::string speech = fFolder + "/speech.wav";
    if (!WriteSpeech(speech, fMinutes * 60 + 60))
        return false;
    const int port = StartTestReflector(fReflector, kWaitMs);
    if (port < 0)
        return false;
    fReflector.WriteLine("drop-every " + std::to_string(kLossEvery));
    fAlice = StartCliClient(port, "alice", 3, {"--view-all", "--ttl", "30"});
    if (fAlice->WaitFor({"\"connected\""}, kWaitMs).empty())
        return false;
    const std::string joined = fReflector.WaitFor({"\"client-joined\"", "alice"}, kWaitMs);
    if (joined.empty())
        return false;
    fBob = StartCliClient(port, "bob", 4,
                          {"--send-video", "pattern", "--send-audio", speech, "--codec", "g711u"});
    fCarol = StartCliClient(port, "carol", 5, {"--send-audio", speech, "--codec", "g711u"});
    if (fBob->WaitFor({"\"connected\""}, kWaitMs).empty() ||
        fCarol->WaitFor({"\"connected\""}, kWaitMs).empty())
        return false;
    if (!fPeers.Open(UniqueLoopbackAddress(1), JsonField(joined, "address"),
                     uint16_t(std::stoi(JsonField(joined, "port")))))
        return false;
    // A receiver asks again only for items after the first it saw from a sender, so a lost
    // first line would never come: warm-up lines, not counted, until each side has one.
    const int64_t warmUntil = MonotonicMicros() + 30'000'000;
    while (fAliceShown.empty() || fBobShown.empty()) {
        if (MonotonicMicros() > warmUntil)
            return false;
        fAlice->WriteLine("chat warm-a");
        fBob->WriteLine("chat warm-b");
        const int64_t wait = MonotonicMicros() + 500'000;
        while (MonotonicMicros() < wait)
            PumpAll("warm-");
    }
    fAliceShown.clear();
    fBobShown.clear();
    fJpeg = MakeTestJpeg();
    const int64_t now = MonotonicMicros();
    for (int i = 0; i < kForgedVideo; ++i) {
        fCameras.emplace_back("10.66.0." + std::to_string(i + 1), "cam" + std::to_string(i));
        fCameras.back().nextFrameUs = now + 1'000'000 + i * 20'000;
        fPeers.Announce(fCameras.back(), true);
    }
    for (int i = 0; i < kChurners; ++i) {
        churner_t churner;
        churner.peer =
            forged_participant_t("10.66.1." + std::to_string(i + 1), "visitor" + std::to_string(i));
        churner.toggleUs = now + int64_t(fRandom() % 10'000) * 1000;
        fChurners.push_back(churner);
    }
    return !fJpeg.empty();
}

void CSoak::Pump(CPeerProcess& process, const std::string& chatPrefix,
                 std::map<std::string, int>& shown) {
    std::string line;
    while (process.ReadLine(line, 1)) {
        CountChat(line, chatPrefix, shown);
        if (&process == fAlice.get() && JsonField(line, "event") == "video-frame")
            ++fAliceFrames;
    }
    process.ClearLines();
}

// Chat lines are counted by their prefix: "a-"/"b-" by default.
void CSoak::PumpAll(const std::string& chatPrefix) {
    std::map<std::string, int> none;
    Pump(*fAlice, chatPrefix.empty() ? "b-" : chatPrefix + "b", fAliceShown);
    Pump(*fBob, chatPrefix.empty() ? "a-" : chatPrefix + "a", fBobShown);
    Pump(*fCarol, "-", none);
    Pump(fReflector, "-", none);
}

// Every 3 s the present ones announce themselves; each stays 5 to 20 s, then is away 2 to 6 s.
void CSoak::Churn(int64_t now) {
    for (churner_t& c : fChurners) {
        if (now < c.toggleUs)
            continue;
        if (c.present) {
            fPeers.Leave(c.peer);
            ++fLeaves;
            c.toggleUs = now + (2'000 + int64_t(fRandom() % 4'000)) * 1000;
        } else {
            fPeers.Announce(c.peer, false);
            ++fJoins;
            c.toggleUs = now + (5'000 + int64_t(fRandom() % 15'000)) * 1000;
        }
        c.present = !c.present;
    }
}

// Random bytes, or a valid-looking header whose fields lie, from the reflector's address.
void CSoak::Malformed() {
    std::vector<uint8_t> bytes(1 + fRandom() % 1400);
    for (uint8_t& b : bytes)
        b = uint8_t(fRandom());
    if (bytes.size() >= 26 && fRandom() % 2 == 0) {
        static constexpr uint16_t kTypes[] = {3, 101, 200, 256, 257, 110, 111};
        const uint16_t type = kTypes[fRandom() % 7];
        bytes[22] = uint8_t(type >> 8);
        bytes[23] = uint8_t(type);
        // The claimed length: the real one, shorter, or longer than what arrived.
        const uint16_t length = uint16_t(bytes.size() + (int(fRandom() % 3) - 1) * 7);
        bytes[24] = uint8_t(length >> 8);
        bytes[25] = uint8_t(length);
        // From one of the visitors (not a camera: a random sequence number would hold back
        // that camera's real video for good, as late datagrams are ignored).
        const forged_participant_t& from = fChurners[fRandom() % fChurners.size()].peer;
        std::memcpy(&bytes[12], &from.address, 4);
    }
    fPeers.SendRaw(bytes.data(), bytes.size());
    ++fMalformed;
}

int CSoak::Run() {
    if (!Start()) {
        std::fprintf(stderr, "FAILED the conference could not be set up\n");
        return 2;
    }
    const int64_t begin = MonotonicMicros();
    const int64_t end = begin + int64_t(fMinutes) * 60'000'000;
    const int64_t period = 1'000'000 / 15;
    int64_t nextAnnounce = begin + 3'000'000;
    int64_t nextSecond = begin + 1'000'000;
    int64_t nextChat = begin + 2'000'000;
    int64_t nextSample = begin;
    std::vector<std::pair<double, double>> rss;  // (minutes, KB) after the first minute
    int minDescriptors = 1 << 30, maxDescriptors = 0, minThreads = 1 << 30, maxThreads = 0;
    double firstRssMb = 0, lastRssMb = 0;
    for (int64_t now = MonotonicMicros(); now < end; now = MonotonicMicros()) {
        for (forged_participant_t& camera : fCameras) {
            if (camera.nextFrameUs <= now) {
                fPeers.SendFrame(camera, fJpeg, now, kLossEvery);
                camera.nextFrameUs = std::max(camera.nextFrameUs + period, now);
            }
        }
        if (now >= nextAnnounce) {
            nextAnnounce += 3'000'000;
            for (forged_participant_t& camera : fCameras)
                fPeers.Announce(camera, true);
            for (churner_t& c : fChurners) {
                if (c.present)
                    fPeers.Announce(c.peer, false);
            }
        }
        Churn(now);
        if (now >= nextSecond) {
            nextSecond += 1'000'000;
            Malformed();
        }
        if (now >= nextChat) {
            nextChat += 2'000'000;
            ++fChatLines;
            fAlice->WriteLine("chat a-" + std::to_string(fChatLines));
            fBob->WriteLine("chat b-" + std::to_string(fChatLines));
        }
        if (now >= nextSample) {
            nextSample += 10'000'000;
            const process_sample_t sample = SampleProcess(fAlice->GetPid());
            const double minutes = double(now - begin) / 60e6;
            if (firstRssMb == 0)
                firstRssMb = sample.rssMb;
            lastRssMb = sample.rssMb;
            if (minutes >= 1.0) {
                rss.emplace_back(minutes, sample.rssMb * 1024);
                minDescriptors = std::min(minDescriptors, sample.descriptors);
                maxDescriptors = std::max(maxDescriptors, sample.descriptors);
                minThreads = std::min(minThreads, sample.threads);
                maxThreads = std::max(maxThreads, sample.threads);
            }
        }
        PumpAll();
    }
    // A lost chat item is asked for after the next item report (every 10 s), and the report,
    // the request and the copy may each be lost again: give the last lines a few rounds.
    const int64_t settle = MonotonicMicros() + 40'000'000;
    while (MonotonicMicros() < settle)
        PumpAll();
    const bool aliceAlive = fAlice->IsRunning() && SampleProcess(fAlice->GetPid()).rssMb > 0;
    for (auto* client : {fAlice.get(), fBob.get(), fCarol.get()})
        client->WriteLine("quit");
    for (auto* client : {fAlice.get(), fBob.get(), fCarol.get()})
        client->WaitForExit(kWaitMs);
    fReflector.WriteLine("quit");
    fReflector.WaitForExit(kWaitMs);

    int aliceMissing = 0, aliceDoubled = 0, bobMissing = 0, bobDoubled = 0;
    for (int i = 1; i <= fChatLines; ++i) {
        const int atAlice = fAliceShown["b-" + std::to_string(i)];
        const int atBob = fBobShown["a-" + std::to_string(i)];
        aliceMissing += atAlice == 0;
        aliceDoubled += atAlice > 1;
        bobMissing += atBob == 0;
        bobDoubled += atBob > 1;
        if (atAlice != 1)
            std::fprintf(stderr, "alice showed b-%d %d times\n", i, atAlice);
        if (atBob != 1)
            std::fprintf(stderr, "bob showed a-%d %d times\n", i, atBob);
    }
    const double slope = Slope(rss);
    const bool flat = maxDescriptors - minDescriptors <= 0 && maxThreads - minThreads <= 0;
    const bool chatOk = aliceMissing + aliceDoubled + bobMissing + bobDoubled == 0;
    const bool ok = aliceAlive && slope < kMaxSlopeKbPerMinute && flat && chatOk;
    std::printf(
        "{\"event\": \"soak\", \"minutes\": %d, \"ok\": %s, \"rss_first_mb\": %.1f, "
        "\"rss_last_mb\": %.1f, \"rss_slope_kb_per_min\": %.1f, \"descriptors\": [%d, %d], "
        "\"threads\": [%d, %d], \"chat_lines_each_way\": %d, \"alice_missing\": %d, "
        "\"alice_doubled\": %d, \"bob_missing\": %d, \"bob_doubled\": %d, "
        "\"video_frames_shown\": %llu, \"joins\": %d, \"leaves\": %d, \"malformed\": %d}\n",
        fMinutes, ok ? "true" : "false", firstRssMb, lastRssMb, slope, minDescriptors,
        maxDescriptors, minThreads, maxThreads, fChatLines, aliceMissing, aliceDoubled, bobMissing,
        bobDoubled, (unsigned long long)fAliceFrames, fJoins, fLeaves, fMalformed);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int minutes = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--minutes")
            minutes = std::atoi(argv[i + 1]);
    }
    if (minutes < 1) {
        std::fprintf(stderr, "usage: zorvi_soak [--minutes N]  (N >= 1)\n");
        return 2;
    }
    for (const char* variable : {"ZORVI_BUILD_DIR", "ZORVI_SOURCE_DIR"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) {
            std::fprintf(stderr, "FAILED %s is not set\n", variable);
            return 2;
        }
    }
    CSoak soak(minutes);
    return soak.Run();
}
