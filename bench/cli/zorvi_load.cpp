// Video load on one zorvi-cli: N participants each send 320x240 Motion JPEG at 15 frames per
// second while another participant talks (G.711, a 30 ms block every 30 ms) and chats once a
// second, and the client watches them all and listens. Prints one JSON line per N: frames sent
// and shown, the client's processor use (percent of one core) and resident memory, what its
// input queue dropped, how old the pictures were when shown, how long the chat lines took, and
// whether the talk arrived whole and in time (blocks lost, the latest block against the first,
// pauses of a second or more).
//
// The client joins the test reflector (tests/peers/reflector.py), which carries its own
// session: announcements, rate control. The participants' datagrams come from the reflector's
// address, as a reflector relays them, but straight from this program: the test reflector
// relays in Python, one JSON line per datagram, and cannot carry thousands a second.
//
//   zorvi_load [--participants 16,64,128] [--seconds 20] [--fps 15]
//
// Needs ZORVI_BUILD_DIR and ZORVI_SOURCE_DIR (make bench sets them). Exit status 1 when a run
// could not be made.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "audio/g711.h"
#include "tests/peers/CForgedPeers.h"
#include "tests/peers/CPeerProcess.h"

namespace {

constexpr int kWaitMs = 20'000;
constexpr int64_t kAudioBlockUs = 30'000;
constexpr uint32_t kAudioBlockSamples = 240;

// A 400 Hz tone in G.711 mu-law: a whole number of periods, so blocks join without a click.
std::vector<uint8_t> ToneBlock() {
    std::vector<uint8_t> block(kAudioBlockSamples);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = linear2ulaw(int16_t(8000 * std::sin(2 * M_PI * 400 * double(i) / 8000)));
    return block;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

class CLoadRun {
public:
    CLoadRun(int participants, int seconds, int fps, const std::vector<uint8_t>& jpeg)
        : fCount(participants), fSeconds(seconds), fFps(fps), fJpeg(jpeg) {
        fChatter.audioCodec = 0;
    }
    ~CLoadRun() {
        std::error_code ignored;
        if (!fRecordings.empty())
            std::filesystem::remove_all(fRecordings, ignored);
    }

    // False with a reason on standard error when the run could not be made.
    bool Run();
    std::string Report() const;

private:
    bool Start();
    void SendChat(int number);
    void Talk(forged_participant_t talker, int64_t begin, int64_t end);
    void ReadClient();

    const int fCount;
    const int fSeconds;
    const int fFps;
    const std::vector<uint8_t>& fJpeg;
    CPeerProcess fReflector;
    std::unique_ptr<CPeerProcess> fClient;
    CForgedPeers fPeers;
    std::vector<forged_participant_t> fParticipants;
    forged_participant_t fChatter{"10.78.0.1", "chatter"};  // also talks
    const std::vector<uint8_t> fTone = ToneBlock();
    std::string fRecordings;
    std::string fReflectorAddress, fClientAddress;
    uint16_t fClientPort = 0;
    uint64_t fAudioSent = 0;         // by the talking thread, read after it ended
    double fAudioSendLateMsMax = 0;  // likewise
    std::string fLastHeard;          // the client's last audio line about the talker
    int fAudioPauses = 0;            // talk stopped for a second or more while it was sent
    std::map<std::string, size_t> fByAddress;

    uint64_t fFramesSent = 0;
    uint64_t fFramesShown = 0;
    std::vector<double> fAgesMs;
    std::map<int, int64_t> fChatSentUs;
    std::vector<double> fChatMs;
    int fChatsSent = 0;
    std::string fLastStats;
    process_sample_t fStart, fEnd;
    double fPeakRssMb = 0;
    int64_t fEndUs = 0;
    int64_t fTalkEndUs = 0;  // a quiet second reported before this is a pause in the talk
};

bool CLoadRun::Start() {
    const int port = StartTestReflector(fReflector, kWaitMs);
    if (port < 0) {
        std::fprintf(stderr, "FAILED the test reflector did not start\n");
        return false;
    }
    char folder[] = "/tmp/zorvi-load-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "FAILED no folder for the recordings\n");
        return false;
    }
    fRecordings = folder;
    fClient = StartCliClient(port, "watcher", 3,
                             {"--view-all", "--ttl", "60", "--record-audio", fRecordings});
    if (fClient->WaitFor({"\"connected\""}, kWaitMs).empty()) {
        std::fprintf(stderr, "FAILED zorvi-cli did not connect\n");
        return false;
    }
    const std::string joined = fReflector.WaitFor({"\"client-joined\""}, kWaitMs);
    if (joined.empty()) {
        std::fprintf(stderr, "FAILED the reflector never saw the client join\n");
        return false;
    }
    // Speaking from the reflector's address: the only source the client accepts.
    fReflectorAddress = UniqueLoopbackAddress(1);
    fClientAddress = JsonField(joined, "address");
    fClientPort = uint16_t(std::stoi(JsonField(joined, "port")));
    if (!fPeers.Open(fReflectorAddress, fClientAddress, fClientPort)) {
        std::fprintf(stderr, "FAILED no socket on the reflector's address\n");
        return false;
    }

    const int64_t now = MonotonicMicros();
    const int64_t period = 1'000'000 / fFps;
    for (int i = 0; i < fCount; ++i) {
        const std::string dotted =
            "10.77." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        fParticipants.emplace_back(dotted, "cam" + dotted.substr(5));
        forged_participant_t& p = fParticipants.back();
        p.nextFrameUs = now + 500'000 + period * i / fCount;  // spread over the period
        fByAddress[p.dotted] = size_t(i);
        fPeers.Announce(p, true);
    }
    fPeers.Announce(fChatter, false);
    return true;
}

void CLoadRun::SendChat(int number) {
    fPeers.SendChat(fChatter, "load-chat-" + std::to_string(number));
    fChatSentUs[number] = MonotonicMicros();
    ++fChatsSent;
}

// The talk comes from a thread and a socket of its own, so that sending thousands of video
// datagrams never holds a block back: what the client hears late, it received late.
// `talker` is a copy made before the thread starts: the main loop goes on announcing the
// original, and only the audio fields of the copy change.
void CLoadRun::Talk(forged_participant_t talker, int64_t begin, int64_t end) {
    CForgedPeers peers;
    if (!peers.Open(fReflectorAddress, fClientAddress, fClientPort))
        return;
    for (int64_t due = begin; due < end; due += kAudioBlockUs) {
        const int64_t wait = due - MonotonicMicros();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
        // How late this program itself sent the block; the client cannot hear it earlier.
        fAudioSendLateMsMax = std::max(fAudioSendLateMsMax, double(MonotonicMicros() - due) / 1000);
        peers.SendAudio(talker, fTone, kAudioBlockSamples);
        ++fAudioSent;
    }
}

void CLoadRun::ReadClient() {
    std::string line;
    while (fClient->ReadLine(line, 1)) {
        const int64_t now = MonotonicMicros();
        const std::string event = JsonField(line, "event");
        if (std::getenv("ZORVI_LOAD_TRACE"))
            std::fprintf(stderr, "client: %s\n", line.c_str());
        if (event == "video-frame") {
            ++fFramesShown;
            const auto found = fByAddress.find(JsonField(line, "address"));
            const std::string number = JsonField(line, "frame_number");
            if (found != fByAddress.end() && !number.empty()) {
                const int64_t sent = fParticipants[found->second].sentUs[std::stoi(number) & 255];
                if (sent > 0)
                    fAgesMs.push_back(double(now - sent) / 1000);
            }
        } else if (event == "chat") {
            const std::string text = JsonField(line, "text");
            if (text.rfind("load-chat-", 0) == 0) {
                const auto sent = fChatSentUs.find(std::stoi(text.substr(10)));
                if (sent != fChatSentUs.end()) {
                    fChatMs.push_back(double(now - sent->second) / 1000);
                    fChatSentUs.erase(sent);
                }
            }
        } else if (event == "audio" && JsonField(line, "address") == fChatter.dotted) {
            fLastHeard = line;
            if (JsonField(line, "state") == "stopped" && now < fTalkEndUs)
                ++fAudioPauses;
        } else if (event == "stats") {
            fLastStats = line;
        }
    }
    fClient->ClearLines();
    // The reflector's own lines (a 1 ms wait at most: a read of no time never reads): read
    // so its pipe never fills.
    while (fReflector.ReadLine(line, 1)) {
    }
    fReflector.ClearLines();
}

bool CLoadRun::Run() {
    if (!Start())
        return false;
    fStart = SampleProcess(fClient->GetPid());
    const int64_t begin = MonotonicMicros();
    const int64_t end = begin + int64_t(fSeconds) * 1'000'000;
    const int64_t period = 1'000'000 / fFps;
    int64_t nextAnnounce = begin + 3'000'000;
    int64_t nextSecond = begin + 1'000'000;
    int chatNumber = 0;
    fTalkEndUs = end;
    std::thread talking([this, talker = fChatter, begin, end] { Talk(talker, begin, end); });
    for (int64_t now = MonotonicMicros(); now < end; now = MonotonicMicros()) {
        int64_t nextDue = end;
        for (forged_participant_t& p : fParticipants) {
            if (p.nextFrameUs <= now) {
                fPeers.SendFrame(p, fJpeg, now);
                ++fFramesSent;
                p.nextFrameUs += period;
                if (p.nextFrameUs < now)  // fell behind: skip, never burst
                    p.nextFrameUs = now + period;
            }
            nextDue = std::min(nextDue, p.nextFrameUs);
        }
        if (now >= nextAnnounce) {
            nextAnnounce += 3'000'000;
            for (forged_participant_t& p : fParticipants)
                fPeers.Announce(p, true);
            fPeers.Announce(fChatter, false);
        }
        if (now >= nextSecond) {
            nextSecond += 1'000'000;
            SendChat(++chatNumber);
            fClient->WriteLine("stats");
            fPeakRssMb = std::max(fPeakRssMb, SampleProcess(fClient->GetPid()).rssMb);
        }
        ReadClient();
        const int64_t wait = std::min({nextDue, nextAnnounce, nextSecond}) - MonotonicMicros();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(wait, 2000)));
    }
    talking.join();
    fEnd = SampleProcess(fClient->GetPid());
    fEndUs = MonotonicMicros() - begin;
    // What is still on its way, and the talk's end (a second of quiet), then the final counters.
    const int64_t settled = MonotonicMicros() + 1'000'000;
    const int64_t quietBy = settled + 3'000'000;
    for (int64_t now = MonotonicMicros();
         now < settled || (JsonField(fLastHeard, "state") != "stopped" && now < quietBy);
         now = MonotonicMicros()) {
        ReadClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fClient->WriteLine("stats");
    const int64_t statsBy = MonotonicMicros() + 2'000'000;
    fLastStats.clear();
    while (fLastStats.empty() && MonotonicMicros() < statsBy) {
        ReadClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fClient->WriteLine("quit");
    fClient->WaitForExit(kWaitMs);
    fReflector.WriteLine("quit");
    fReflector.WaitForExit(kWaitMs);
    return true;
}

std::string CLoadRun::Report() const {
    const double seconds = double(fEndUs) / 1e6;
    const double cpu = 100.0 * (fEnd.cpuSeconds - fStart.cpuSeconds) / seconds;
    const double shown = fFramesSent ? 100.0 * double(fFramesShown) / double(fFramesSent) : 0;
    const int chatsLost = fChatsSent - int(fChatMs.size());
    // A counter of one of the client's lines, or null when the line never came.
    const auto field = [](const std::string& line, const char* key) {
        const std::string value = JsonField(line, key);
        return value.empty() ? std::string("null") : value;
    };
    char text[1536];
    std::snprintf(
        text, sizeof text,
        "{\"event\": \"load\", \"participants\": %d, \"seconds\": %.1f, \"fps\": %d, "
        "\"frames_sent\": %llu, \"frames_shown\": %llu, \"shown_pct\": %.1f, "
        "\"cpu_pct_of_core\": %.1f, \"rss_mb\": %.1f, \"rss_peak_mb\": %.1f, "
        "\"threads\": %d, \"dropped_frames\": %s, \"dropped_datagrams\": %s, "
        "\"age_ms_p50\": %.0f, \"age_ms_p95\": %.0f, \"age_ms_max\": %.0f, "
        "\"chat_lines\": %d, \"chat_lost\": %d, \"chat_ms_max\": %.0f, "
        "\"audio_blocks_sent\": %llu, \"audio_blocks_heard\": %s, "
        "\"audio_losses\": %s, \"audio_late_ms_max\": %s, \"audio_pauses\": %d, "
        "\"audio_send_late_ms_max\": %.0f}",
        fCount, seconds, fFps, (unsigned long long)fFramesSent, (unsigned long long)fFramesShown,
        shown, cpu, fEnd.rssMb, std::max(fPeakRssMb, fEnd.hwmMb), fEnd.threads,
        field(fLastStats, "dropped_frames").c_str(), field(fLastStats, "dropped_datagrams").c_str(),
        Percentile(fAgesMs, 0.5), Percentile(fAgesMs, 0.95), Percentile(fAgesMs, 1.0), fChatsSent,
        chatsLost, Percentile(fChatMs, 1.0), (unsigned long long)fAudioSent,
        field(fLastHeard, "datagrams").c_str(), field(fLastHeard, "losses").c_str(),
        field(fLastHeard, "late_ms_max").c_str(), fAudioPauses, fAudioSendLateMsMax);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {16, 64, 128};
    int seconds = 20;
    int fps = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--participants") {
            counts.clear();
            std::istringstream list(value);
            std::string item;
            while (std::getline(list, item, ','))
                counts.push_back(std::atoi(item.c_str()));
        } else if (option == "--seconds") {
            seconds = std::atoi(value.c_str());
        } else if (option == "--fps") {
            fps = std::atoi(value.c_str());
        } else {
            std::fprintf(stderr,
                         "usage: zorvi_load [--participants 16,64,128] [--seconds 20] "
                         "[--fps 15]\n");
            return 2;
        }
    }
    for (const char* variable : {"ZORVI_BUILD_DIR", "ZORVI_SOURCE_DIR"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) {
            std::fprintf(stderr,
                         "FAILED %s is not set: zorvi-cli and the test reflector cannot "
                         "be found\n",
                         variable);
            return 1;
        }
    }
    av_log_set_level(AV_LOG_QUIET);
    const std::vector<uint8_t> jpeg = MakeTestJpeg();
    if (jpeg.empty()) {
        std::fprintf(stderr, "FAILED no Motion JPEG frame could be made\n");
        return 1;
    }
    int status = 0;
    for (int count : counts) {
        if (count <= 0 || seconds <= 0 || fps <= 0)
            return 2;
        CLoadRun run(count, seconds, fps, jpeg);
        if (!run.Run()) {
            status = 1;
            continue;
        }
        std::printf("%s\n", run.Report().c_str());
        std::fflush(stdout);
    }
    return status;
}
