// Video load on one zorvi-cli: N participants each send 320x240 Motion JPEG at 15 frames per
// second while another participant chats once a second, and the client watches them all.
// Prints one JSON line per N: frames sent and shown, the client's processor use (percent of
// one core) and resident memory, what its input queue dropped, how old the pictures were when
// shown and how long the chat lines took.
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
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "session/KorvanaHeader.h"
#include "session/OpenContinue.h"
#include "session/WireBytes.h"
#include "tests/peers/CPeerProcess.h"
#include "video/CGWorld.h"
#include "video/CImageCompression.h"
#include "video/CodecCodes.h"
#include "video/CodecSettings.h"
#include "video/TamlinColorData.h"
#include "video/VideoFragmenter.h"

namespace {

constexpr int kWaitMs = 20'000;
constexpr size_t kMaxPacketLength = 1400;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class CFrameCatcher : public IFrameSender {
public:
    int SendFrame(const uint8_t* data, uint32_t size, bool) override {
        frame.assign(data, data + size);
        return 0;
    }
    std::vector<uint8_t> frame;
};

// A camera-like picture compressed as our own sender does.
std::vector<uint8_t> MakeJpeg() {
    auto* picture = new CGWorld(MakeRect(0, 0, kHeight, kWidth));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture->Row(y)[x] = pixel::Make(0, uint8_t(x * 255 / kWidth),
                                             uint8_t(y * 255 / kHeight), uint8_t((x * y) >> 4));
    CFrameCatcher catcher;
    CImageCompression* compressor = CreateImageCompression(codec::kMjpa);
    compressor->Initialise(&catcher, picture, 512);
    compressor->Begin();
    compressor->CompressAndSend();
    compressor->RefDel();
    picture->RefDel();
    return catcher.frame;
}

// A JSON field of one line, as text ("" when absent); numbers and strings alike.
std::string Field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    size_t at = line.find(tag);
    if (at == std::string::npos)
        return {};
    at += tag.size();
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (at < line.size() && line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    size_t end = at;
    while (end < line.size() && line[end] != ',' && line[end] != '}')
        ++end;
    return line.substr(at, end - at);
}

struct process_sample_t {
    double cpuSeconds = 0;
    double rssMb = 0;
    double hwmMb = 0;
    int threads = 0;
};

process_sample_t SampleProcess(int pid) {
    process_sample_t sample;
    if (FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        char buffer[1024] = {};
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
        std::fclose(stat);
        // Fields after the command name, which ends with the last ')'.
        const char* rest = std::strrchr(buffer, ')');
        if (n > 0 && rest) {
            std::istringstream fields(rest + 2);
            std::string field;
            unsigned long long utime = 0, stime = 0;
            for (int i = 3; fields >> field; ++i) {
                if (i == 14)
                    utime = std::stoull(field);
                if (i == 15) {
                    stime = std::stoull(field);
                    break;
                }
            }
            sample.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
        }
    }
    if (FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (!std::strncmp(line, "VmRSS:", 6))
                sample.rssMb = std::atof(line + 6) / 1024;
            else if (!std::strncmp(line, "VmHWM:", 6))
                sample.hwmMb = std::atof(line + 6) / 1024;
            else if (!std::strncmp(line, "Threads:", 8))
                sample.threads = std::atoi(line + 8);
        }
        std::fclose(status);
    }
    return sample;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

// One simulated participant: its address, its shared sequence of announcements and video
// datagrams, and when each of its recent frames left.
struct participant_t {
    uint32_t address = 0;  // network order
    std::string dotted;
    uint32_t sequence = 1;
    uint16_t frameNumber = 0;
    int64_t nextFrameUs = 0;
    std::vector<int64_t> sentUs = std::vector<int64_t>(256, 0);  // by frame number & 255
};

class CLoadRun {
public:
    CLoadRun(int participants, int seconds, int fps, const std::vector<uint8_t>& jpeg)
        : fCount(participants), fSeconds(seconds), fFps(fps), fJpeg(jpeg) {}

    // False with a reason on standard error when the run could not be made.
    bool Run();
    std::string Report() const;

private:
    bool Start();
    void Announce(participant_t& p, bool video);
    void SendFrame(participant_t& p, int64_t nowUs);
    void SendChat(int number);
    void ReadClient();
    void Send(const uint8_t* data, size_t size);

    const int fCount;
    const int fSeconds;
    const int fFps;
    const std::vector<uint8_t>& fJpeg;
    CPeerProcess fReflector;
    std::unique_ptr<CPeerProcess> fClient;
    int fSocket = -1;
    sockaddr_in fClientAt{};
    uint32_t fClientAddress = 0;
    std::vector<participant_t> fParticipants;
    participant_t fChatter;
    std::map<std::string, size_t> fByAddress;
    uint32_t fChatItem = 1;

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
};

bool CLoadRun::Start() {
    const int port = StartTestReflector(fReflector, kWaitMs);
    if (port < 0) {
        std::fprintf(stderr, "FAILED the test reflector did not start\n");
        return false;
    }
    fClient = StartCliClient(port, "watcher", 3, {"--view-all", "--ttl", "60"});
    if (fClient->WaitFor({"\"connected\""}, kWaitMs).empty()) {
        std::fprintf(stderr, "FAILED zorvi-cli did not connect\n");
        return false;
    }
    const std::string joined = fReflector.WaitFor({"\"client-joined\""}, kWaitMs);
    if (joined.empty()) {
        std::fprintf(stderr, "FAILED the reflector never saw the client join\n");
        return false;
    }
    fClientAt.sin_family = AF_INET;
    fClientAt.sin_port = htons(uint16_t(std::stoi(Field(joined, "port"))));
    fClientAt.sin_addr.s_addr = inet_addr(Field(joined, "address").c_str());
    fClientAddress = fClientAt.sin_addr.s_addr;

    // Speaking from the reflector's address: the only source the client accepts.
    fSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr(UniqueLoopbackAddress(1).c_str());
    if (fSocket < 0 || bind(fSocket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        std::fprintf(stderr, "FAILED no socket on the reflector's address\n");
        return false;
    }
    const int buffer = 4 << 20;
    setsockopt(fSocket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);

    fParticipants.resize(size_t(fCount));
    const int64_t now = NowUs();
    const int64_t period = 1'000'000 / fFps;
    for (int i = 0; i < fCount; ++i) {
        participant_t& p = fParticipants[size_t(i)];
        p.dotted = "10.77." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        p.address = inet_addr(p.dotted.c_str());
        p.nextFrameUs = now + 500'000 + period * i / fCount;  // spread over the period
        fByAddress[p.dotted] = size_t(i);
        Announce(p, true);
    }
    fChatter.dotted = "10.78.0.1";
    fChatter.address = inet_addr(fChatter.dotted.c_str());
    Announce(fChatter, false);
    return true;
}

void CLoadRun::Send(const uint8_t* data, size_t size) {
    sendto(fSocket, data, size, 0, reinterpret_cast<const sockaddr*>(&fClientAt), sizeof fClientAt);
}

void CLoadRun::Announce(participant_t& p, bool video) {
    const std::string name = video ? "cam" + p.dotted.substr(5) : "chatter";
    oc_build_t build;
    build.source = {kKorvanaPort, p.address, p.sequence++};
    build.nickname = name;
    build.sendMode = video ? 200 : 0;
    if (video)
        build.videoDescription = EncodeColorData(MakeColorData(1, kHeight, kWidth, codec::kMJPG));
    uint8_t record[1500];
    const size_t size = BuildOpenContinue(build, record);
    wire::PutAddress(record + kHdrDestAddress, fClientAddress);
    Send(record, size);
}

void CLoadRun::SendFrame(participant_t& p, int64_t nowUs) {
    VideoFragmentSource source;
    source.reflectorPort = kKorvanaPort;
    source.srcPort = kKorvanaPort;
    source.srcAddress = p.address;
    source.frameNumber = ++p.frameNumber;
    source.codecGeneration = 1;
    source.firstSequence = p.sequence;
    const auto datagrams =
        FragmentFrame({fJpeg.data(), uint32_t(fJpeg.size()), true}, source, kMaxPacketLength);
    p.sequence += uint32_t(datagrams.size());
    for (const auto& datagram : datagrams)
        Send(datagram.data(), datagram.size());
    p.sentUs[p.frameNumber & 255] = nowUs;
    ++fFramesSent;
}

void CLoadRun::SendChat(int number) {
    const std::string name = "chatter";
    const std::string text = "load-chat-" + std::to_string(number);
    std::vector<uint8_t> payload;
    payload.push_back(uint8_t(name.size()));
    payload.insert(payload.end(), name.begin(), name.end());
    payload.insert(payload.end(), text.begin(), text.end());
    std::vector<uint8_t> datagram(kKorvanaHeaderSize + 32 + payload.size(), 0);
    korvana_hdr_t header;
    header.dest_kind = kDestEverybody;
    header.dest_port = kKorvanaPort;
    header.dest_address = fClientAddress;
    header.src_kind = 1;
    header.src_port = kKorvanaPort;
    header.src_address = fChatter.address;
    header.data_type = kDataTypeChat;
    header.length = uint16_t(datagram.size());
    EncodeHeader(header, datagram.data());
    uint8_t* item = datagram.data() + kKorvanaHeaderSize;
    item[1] = 32;
    wire::PutU32(item + 4, 1);
    wire::PutU16(item + 10, uint16_t(payload.size()));
    std::memcpy(item + 12, "KVtk", 4);
    wire::PutU32(item + 16, fChatItem);
    wire::PutU32(item + 20, fChatItem - 1);
    wire::PutU32(item + 24, uint32_t(payload.size()));
    ++fChatItem;
    std::memcpy(item + 32, payload.data(), payload.size());
    Send(datagram.data(), datagram.size());
    fChatSentUs[number] = NowUs();
    ++fChatsSent;
}

void CLoadRun::ReadClient() {
    std::string line;
    while (fClient->ReadLine(line, 1)) {
        const int64_t now = NowUs();
        const std::string event = Field(line, "event");
        if (std::getenv("ZORVI_LOAD_TRACE"))
            std::fprintf(stderr, "client: %s\n", line.c_str());
        if (event == "video-frame") {
            ++fFramesShown;
            const auto found = fByAddress.find(Field(line, "address"));
            const std::string number = Field(line, "frame_number");
            if (found != fByAddress.end() && !number.empty()) {
                const int64_t sent = fParticipants[found->second].sentUs[std::stoi(number) & 255];
                if (sent > 0)
                    fAgesMs.push_back(double(now - sent) / 1000);
            }
        } else if (event == "chat") {
            const std::string text = Field(line, "text");
            if (text.rfind("load-chat-", 0) == 0) {
                const auto sent = fChatSentUs.find(std::stoi(text.substr(10)));
                if (sent != fChatSentUs.end()) {
                    fChatMs.push_back(double(now - sent->second) / 1000);
                    fChatSentUs.erase(sent);
                }
            }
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
    const int64_t begin = NowUs();
    const int64_t end = begin + int64_t(fSeconds) * 1'000'000;
    const int64_t period = 1'000'000 / fFps;
    int64_t nextAnnounce = begin + 3'000'000;
    int64_t nextSecond = begin + 1'000'000;
    int chatNumber = 0;
    for (int64_t now = NowUs(); now < end; now = NowUs()) {
        int64_t nextDue = end;
        for (participant_t& p : fParticipants) {
            if (p.nextFrameUs <= now) {
                SendFrame(p, now);
                p.nextFrameUs += period;
                if (p.nextFrameUs < now)  // fell behind: skip, never burst
                    p.nextFrameUs = now + period;
            }
            nextDue = std::min(nextDue, p.nextFrameUs);
        }
        if (now >= nextAnnounce) {
            nextAnnounce += 3'000'000;
            for (participant_t& p : fParticipants)
                Announce(p, true);
            Announce(fChatter, false);
        }
        if (now >= nextSecond) {
            nextSecond += 1'000'000;
            SendChat(++chatNumber);
            fClient->WriteLine("stats");
            fPeakRssMb = std::max(fPeakRssMb, SampleProcess(fClient->GetPid()).rssMb);
        }
        ReadClient();
        const int64_t wait = std::min({nextDue, nextAnnounce, nextSecond}) - NowUs();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(wait, 2000)));
    }
    fEnd = SampleProcess(fClient->GetPid());
    fEndUs = NowUs() - begin;
    // What is still on its way, then the final counters.
    const int64_t settle = NowUs() + 1'000'000;
    while (NowUs() < settle) {
        ReadClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fClient->WriteLine("stats");
    const int64_t statsBy = NowUs() + 2'000'000;
    fLastStats.clear();
    while (fLastStats.empty() && NowUs() < statsBy) {
        ReadClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fClient->WriteLine("quit");
    fClient->WaitForExit(kWaitMs);
    fReflector.WriteLine("quit");
    fReflector.WaitForExit(kWaitMs);
    close(fSocket);
    return true;
}

std::string CLoadRun::Report() const {
    const double seconds = double(fEndUs) / 1e6;
    const double cpu = 100.0 * (fEnd.cpuSeconds - fStart.cpuSeconds) / seconds;
    const double shown = fFramesSent ? 100.0 * double(fFramesShown) / double(fFramesSent) : 0;
    const int chatsLost = fChatsSent - int(fChatMs.size());
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "{\"event\": \"load\", \"participants\": %d, \"seconds\": %.1f, \"fps\": %d, "
        "\"frames_sent\": %llu, \"frames_shown\": %llu, \"shown_pct\": %.1f, "
        "\"cpu_pct_of_core\": %.1f, \"rss_mb\": %.1f, \"rss_peak_mb\": %.1f, "
        "\"threads\": %d, \"dropped_frames\": %s, \"dropped_datagrams\": %s, "
        "\"age_ms_p50\": %.0f, \"age_ms_p95\": %.0f, \"age_ms_max\": %.0f, "
        "\"chat_lines\": %d, \"chat_lost\": %d, \"chat_ms_max\": %.0f}",
        fCount, seconds, fFps, (unsigned long long)fFramesSent, (unsigned long long)fFramesShown,
        shown, cpu, fEnd.rssMb, std::max(fPeakRssMb, fEnd.hwmMb), fEnd.threads,
        Field(fLastStats, "dropped_frames").empty() ? "null"
                                                    : Field(fLastStats, "dropped_frames").c_str(),
        Field(fLastStats, "dropped_datagrams").empty()
            ? "null"
            : Field(fLastStats, "dropped_datagrams").c_str(),
        Percentile(fAgesMs, 0.5), Percentile(fAgesMs, 0.95), Percentile(fAgesMs, 1.0), fChatsSent,
        chatsLost, Percentile(fChatMs, 1.0));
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
    const std::vector<uint8_t> jpeg = MakeJpeg();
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
