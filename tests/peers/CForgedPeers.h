#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAudioDatagramWriter;

// Participants that exist only as datagrams: announcements, video frames, audio, chat and raw bytes
// sent to one client from the reflector's address (the only source a client accepts), as a
// reflector relays them. The load generator and the soak speak through it where the test
// reflector's Python relay would be too slow. One thread at a time.
struct forged_participant_t {
    uint32_t address = 0;  // network order
    std::string dotted;
    std::string name;
    uint32_t sequence = 1;  // shared by announcements and video datagrams
    uint16_t frameNumber = 0;
    uint32_t chatItem = 1;
    std::optional<uint8_t> audioCodec;  // announced when set (0 is G.711 mu-law)
    uint32_t audioTimestamp = 0;        // in samples
    int64_t nextFrameUs = 0;
    std::vector<int64_t> sentUs = std::vector<int64_t>(256, 0);  // by frame number & 255

    forged_participant_t() = default;
    forged_participant_t(const std::string& dottedAddress, const std::string& nickname);
};

class CForgedPeers {
public:
    CForgedPeers();
    ~CForgedPeers();
    CForgedPeers(const CForgedPeers&) = delete;
    CForgedPeers& operator=(const CForgedPeers&) = delete;

    // Binds to the reflector's address (any port) and aims at the client; false on failure.
    bool Open(const std::string& reflectorAddress, const std::string& clientAddress,
              uint16_t clientPort);

    // An open/continue record; with `video`, the description of 320x240 Motion JPEG, and the
    // participant's audio codec when it has one.
    void Announce(forged_participant_t& p, bool video);
    // The close record: the participant leaves.
    void Leave(forged_participant_t& p);
    // One frame cut into datagrams of at most 1400 bytes; `dropEvery` > 0 leaves out every
    // so many datagrams (counted over all frames), as a lossy path would.
    void SendFrame(forged_participant_t& p, const std::vector<uint8_t>& jpeg, int64_t nowUs,
                   int dropEvery = 0);
    // One block of encoded audio in the participant's codec; its time stamp advances by
    // `samples`.
    void SendAudio(forged_participant_t& p, const std::vector<uint8_t>& encoded, uint32_t samples);
    // A public chat line.
    void SendChat(forged_participant_t& p, const std::string& text);
    void SendRaw(const uint8_t* data, size_t size);

private:
    int fSocket = -1;
    sockaddr_in fClientAt{};
    uint64_t fFragments = 0;
    // Each talker counts its own audio datagrams, as a real sender does.
    std::map<uint32_t, std::unique_ptr<CAudioDatagramWriter>> fAudioWriters;
};

// A camera-like 320x240 picture compressed as our own Motion JPEG sender does.
std::vector<uint8_t> MakeTestJpeg();

// A field of one JSON line of ours, as text ("" when absent); strings and numbers alike.
std::string JsonField(const std::string& line, const std::string& key);

// What /proc says about a process.
struct process_sample_t {
    double cpuSeconds = 0;  // user + system
    double rssMb = 0;
    double hwmMb = 0;
    int threads = 0;
    int descriptors = 0;
};
process_sample_t SampleProcess(int pid);

int64_t MonotonicMicros();
