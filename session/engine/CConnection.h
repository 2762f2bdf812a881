#pragma once

#include <netinet/in.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/CAudioDatagram.h"
#include "foundation/CPeriodical.h"
#include "foundation/CQueue.h"
#include "foundation/CReference.h"
#include "session/CAddressMismatch.h"
#include "session/CDatagramIntake.h"
#include "session/CInputBacklog.h"
#include "session/CKorvanaDispatcher.h"
#include "session/CMaxPacketLength.h"
#include "session/COCChangeDetector.h"
#include "session/CRateControl.h"
#include "session/CSessionSockets.h"
#include "session/NetStats.h"
#include "session/NetUtils.h"
#include "session/OpenContinue.h"
#include "session/engine/CChatTransport.h"
#include "session/engine/ConferenceEnd.h"
#include "session/engine/ISessionHost.h"
#include "video/VideoFragmenter.h"

class CClientList;
class IChatSink;
class IRosterContext;

// Where a session goes: the part of a directory entry it needs.
struct session_target_t {
    std::string description;
    std::string host;
    uint16_t port = kKorvanaPort;
    uint16_t conferenceId = 0;
    int maxSend = 0;  // kilobits per second; not positive counts as 1
    int maxRecv = 0;
    bool quick = false;   // join `conferenceId` without asking the reflector for its list
    bool direct = false;  // the other end is a peer, not a reflector: its close record ends us
};

// One conference session with a reflector: it resolves and binds, announces us every 3 s,
// keeps the roster current, carries chat, adapts its send rate and closes cleanly. Three
// worker threads (session, output queue, send queue) each hold a reference; the main
// thread's idle task drains what they received.
class CConnection : public CReference, public CPeriodical, private IAddressMismatchHost {
public:
    static constexpr uint32_t kOpenContinuePriority = 1000;
    static constexpr uint32_t kAudioPriority = 2000;
    static constexpr uint32_t kAnnounceTicks = 179;
    static constexpr int kDrainSeconds = 3;

    CConnection(ISessionHost& host, ISessionSettings& settings, IRosterContext& rosterContext,
                IChatSink& chatSink, CMaxPacketLength& maxPacketLength, std::string nickname,
                session_target_t target);

    // Resolves, binds and starts the threads, then waits for the first datagram while
    // calling `idle` every 50 ms; 0 once connected, -1 or `idle`'s nonzero result otherwise.
    int StartSession(idle_func_t idle, void* argument);
    // Starts a direct session answering the peer whose dotted address is the target's host:
    // our port is the standard one, nobody is asked for a conference and nothing is awaited.
    // 0 once the threads run, -1 (GetStartFailure says why) otherwise.
    int StartDirectConnect();
    // Why StartSession failed on its own (kNone when it did not, or when `idle` gave up).
    EConferenceEnd GetStartFailure() const { return fStartFailure; }
    // Stops everything, sends our close record three times and releases the session's own
    // reference after a 3 s drain — on a new thread when `async`, else before returning.
    void Close(bool async);

    void SetSendMode(uint8_t mode) { fSendMode = mode; }
    void SetRates(double minSend, double maxSend, double minRecv, double maxRecv);
    void SendChat(const CClient* recipient, std::string_view text) {
        fChat->SendChat(recipient, text);
    }

    // Main thread: one compressed video frame for the output queue. 0 when queued (or empty),
    // -1 while FrameQueueIsFull() or closing, 1 when nobody watches us (nothing is sent).
    int SendFrame(const uint8_t* data, uint32_t size, bool key);
    // The byte budget of this period is spent or a frame still waits: do not encode now.
    bool FrameQueueIsFull();
    // The local source, its codec or its settings changed.
    void CodecChange() { ++fCodecGeneration; }
    uint32_t GetCodecGeneration() const { return fCodecGeneration.load(); }
    // What our records describe (block 200) while the send mode is 200: the encoded picture
    // size and the compressor's wire code; 0, 0, 0 without a source.
    void SetVideoDescription(uint16_t height, uint16_t width, uint32_t wireCode);

    // Queues a datagram (-1 while closing); `advance` moves the open/continue sequence on.
    int SendData(std::span<const uint8_t> datagram, bool advance, uint32_t priority);
    // Sends at once through the protocol socket, paced unless `bypass`; bytes or -1.
    int SendTo(std::span<const uint8_t> datagram, bool bypass);

    // Encoder thread: encoded frames as audio datagrams, all of one call under one audio
    // sequence number and time stamp. Nothing goes while not connected, while closing or
    // while nobody listens; the number of datagrams queued, or -1.
    int SendAudio(const uint8_t* data, int length, int codec, uint32_t timestamp);
    // False while closing; else whether any participant asks for our audio.
    bool HasListeners();
    // The audio component: while it exists our records carry its announced codec (block 28)
    // and the audio capability bits; nothing removes them.
    void SetAudioComponent(std::optional<uint8_t> announcedCodec);
    uint32_t GetAudioSequence() const { return fAudioWriter.GetAudioSeq(); }

    void DoSpendTime() override;

    // Video and audio plug their receive paths in here.
    CKorvanaDispatcher& Dispatcher() { return fDispatcher; }
    CClientList& Roster() { return *fRoster; }
    korvana_hdr_t BuildHeader(uint16_t destPort, uint16_t message, uint16_t dataType) const;

    const std::string& GetHost() const { return fTarget.host; }
    const std::string& GetDesc() const { return fTarget.description; }
    uint32_t GetRefAddress() const override { return fReflectorAddress.load(); }
    uint32_t GetPublicAddress() const override { return fPublicAddress.load(); }
    std::string GetRefIPAddr() const { return AddressToDotted(GetRefAddress()); }
    std::string GetLocalIP() const { return AddressToDotted(GetPublicAddress()); }
    uint16_t GetLocalPort() const { return fLocalPort.load(); }
    uint16_t GetConferenceId() const { return fTarget.conferenceId; }
    const std::string& GetMyNickName() const { return fNickname; }
    const std::optional<std::string>& GetMessageOfTheDay() const { return fMotd; }
    bool IsConnected() const { return fIntake.IsConnected(); }
    bool IsHalted() const { return fIntake.IsHalted(); }
    bool IsClosing() const { return fClosing.load(); }
    bool IsDirect() const { return fTarget.direct; }
    CRateControl& RateControl() { return fRates; }
    int GetRTTmsecs() const { return fRates.GetRTTmsecs(); }
    netstat_t GetNetStats() const;
    double GetInputQueueSize() const { return fInputQueue.GetMeanLength(); }
    double GetOutputQueueSize() const { return fSendQueue.GetMeanLength(); }
    int CountViewers();
    uint32_t GetRecordVersion() const { return fRecordVersion.load(); }
    uint32_t GetSequence() const { return fSequence.load(); }

private:
    friend class CConnectionTestAccess;  // the fragment-sequence test queues a frame directly
    ~CConnection() override;

    // IAddressMismatchHost
    bool GetFixAddressMismatch() const override { return fSettings.FixAddressMismatch(); }
    void StopIdleTask() override { DoStopRepeating(); }
    int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) override;
    void AcceptReportedAddress(uint32_t reportedAddress) override;

    int Resolve(idle_func_t idle, void* argument);
    void SetPeerAddress(uint32_t address);
    // Binds, tells the host, starts the threads: the common end of both starts.
    int StartThreads();
    void InstallHandlers();
    void HandleOpenContinue(const korvana_hdr_t& header, std::span<const uint8_t> datagram);
    void HandleRefusal(std::span<const uint8_t> datagram);
    void HandleMessageOfTheDay(std::span<const uint8_t> datagram);
    void HandleRateQuery(std::span<const uint8_t> datagram);
    void HandleRateReply(std::span<const uint8_t> datagram);
    bool SendOpenContinue(uint16_t message);
    // Session thread: the datagrams of the RTP socket that passed the source check.
    bool AcceptRtp(const transport_t& record);
    // Session thread, around the first record: registration for RTP, then the opening.
    int RegisterRtp();
    void OpenRtpPath(int control);
    static int StopWhenClosing(void* self);
    void SendRateControl();
    header_source_t HeaderSource() const;

    static void* SessionThread(void* self);
    static void* OutputQueueThread(void* self);
    static void* SendQueueThread(void* self);
    static void* DrainThread(void* self);
    void Run();
    void RunOutputQ();
    void SendVideoFrame(const uint8_t* data, uint32_t size, bool key);
    void RunSendQueue();
    void DrainAndRelease();
    bool StartThread(void* (*body)(void*));

    ISessionHost& fHost;
    ISessionSettings& fSettings;
    IRosterContext& fRosterContext;
    CMaxPacketLength& fMaxPacketLength;
    const std::string fNickname;
    session_target_t fTarget;

    EConferenceEnd fStartFailure = EConferenceEnd::kNone;
    uint32_t fDrainEndMs = 0;  // set by Close before the drain starts
    std::atomic<bool> fClosing{false};
    std::atomic<bool> fSendingEnabled{false};
    std::atomic<uint8_t> fSendMode{0};
    std::atomic<uint32_t> fSequence{1};
    std::atomic<uint32_t> fRecordVersion{1};
    std::atomic<uint16_t> fLocalPort{0};
    std::atomic<uint32_t> fReflectorAddress{0};
    std::atomic<uint32_t> fPublicAddress{0};
    sockaddr_in fReflectorSocket{};
    std::optional<std::string> fMotd;
    // RTP: the socket could be bound; registration was tried (our records then say we take
    // RTP); the registration's control connection, closed with the session.
    bool fRtpBound = false;
    std::atomic<bool> fRtpSetUp{false};
    int fRtpControl = -1;
    std::string fVersionText;
    std::array<uint8_t, kBuildInfoSize> fBuildInfo{};

    CSessionSockets fSockets;
    CInputBacklog fInputQueue;
    CQueue fOutputQueue{256};
    CQueue fSendQueue{256};
    CDatagramIntake fIntake;
    CAddressMismatch fMismatch;
    CKorvanaDispatcher fDispatcher;
    CRateControl fRates;
    COCChangeDetector fChangeDetector;
    std::unique_ptr<CClientList> fRoster;
    std::unique_ptr<CChatTransport> fChat;

    // Audio: the encoder thread sends while the main thread may close.
    std::mutex fAudioLock;
    CAudioDatagramWriter fAudioWriter;
    std::atomic<int> fAnnouncedCodec{-1};  // -1: no audio component

    // Traffic we sent, and the baselines of the rate block in our record.
    std::atomic<uint32_t> fSentBytes{0};
    std::atomic<uint32_t> fSentPackets{0};
    std::atomic<uint32_t> fSendErrors{0};
    uint32_t fReportSentBytes = 0;
    uint32_t fReportRecvBytes = 0;
    uint32_t fReportTimeMs;

    // Video: the codec generation ties datagrams to our description; the fragmenter belongs
    // to the output-queue thread.
    std::atomic<uint32_t> fCodecGeneration{1};
    std::atomic<uint64_t> fVideoDescription{0};  // height << 48 | width << 32 | wire code
    // Held from reading the sequence to queueing the datagram that takes it, so a record and a
    // fragment never share a number.
    std::mutex fSequenceLock;
    CVideoFragmenter fFragmenter;

    std::mutex fThreadsLock;
    std::vector<pthread_t> fThreads;
};
