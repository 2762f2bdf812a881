/*
 * Runs one session with a reflector, or with one peer directly, from start to drain. The
 * constructor wires the intake's callbacks, the rate controller, the roster, the chat transport
 * and the dispatch table. StartSession or StartDirectConnect binds the sockets and starts three
 * workers, each holding a reference. Run reads datagrams and announces us, one thread fragments
 * queued video frames, and one sends queued datagrams, while DoSpendTime dispatches what the
 * intake collected. Close sends the close record, stops and joins the workers, drops the roster
 * and chat, and drains late datagrams until a deadline before giving up its reference.
 */
#include "session/engine/CConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "foundation/CClock.h"
#include "foundation/CCond.h"
#include "foundation/CRepeater.h"
#include "participants/CClientList.h"
#include "session/InterfaceAddress.h"
#include "session/PublicAddress.h"
#include "session/RateControl.h"
#include "session/ReflectorNotice.h"
#include "session/Resolver.h"
#include "session/RtpPacket.h"
#include "session/RtpRegistration.h"
#include "video/TamlinColorData.h"

namespace {

// StartSession sleeps this long between checks while it waits for the intake to report the session
// connected; each round also runs the idle callback and looks for a port-unreachable answer.
constexpr int kWaitForFirstDatagramMs = 50;
// Bounds how long Run blocks in one read, so fClosing and the announce timers are checked at least
// this often.
constexpr int kReceiveTimeoutMs = 10;
// At most this many datagrams are taken per ReadBatch call, which is the size of Run's two scratch
// arrays.
constexpr int kReceiveBatch = 32;
// Gap between the three close records, so a close costs at least 60 ms before the workers are
// stopped.
constexpr int kCloseRecordGapMs = 30;
constexpr uint16_t kFixedPort = kKorvanaPort;

}  // namespace

CConnection::CConnection(ISessionHost& host, ISessionSettings& settings,
                         IRosterContext& rosterContext, IChatSink& chatSink,
                         CMaxPacketLength& maxPacketLength, std::string nickname,
                         session_target_t target)
    : fHost(host),
      fSettings(settings),
      fRosterContext(rosterContext),
      fMaxPacketLength(maxPacketLength),
      fNickname(nickname.substr(0, kMaxNameLength)),
      fTarget(std::move(target)),
      fIntake(fInputQueue, {[this](uint32_t address, uint16_t length) {
                                // fRoster is created only in the constructor body below, so this
                                // callback relies on the intake not calling it before construction
                                // ends.
                                fRoster->AccountDatagram(address, length);
                            },
                            [this](std::span<const uint8_t> d) { HandleRateQuery(d); },
                            [this](std::span<const uint8_t> d) { HandleRateReply(d); },
                            [this](const transport_t& record) { return AcceptRtp(record); },
                            [this](uint32_t address) { return fRoster->AdmitsSender(address); },
                            [] { CRepeaterLoop::Main().Wake(); }}),
      fMismatch(*this),
      fDispatcher(fMismatch),
      fRates(uptime()),
      fReportTimeMs(uptime()) {
    // The packet length object is shared, so each new session resets it from the settings before
    // any record is built.
    fMaxPacketLength.SetMaxPacketLength(settings.PacketSize());
    // A missing or zero maximum rate becomes 1, so the controller always gets a positive ceiling:
    // maxSend 0 gives SetRates(1, 1, 1, maxRecv).
    const double maxSend = fTarget.maxSend > 0 ? fTarget.maxSend : 1;
    const double maxRecv = fTarget.maxRecv > 0 ? fTarget.maxRecv : 1;
    fRates.SetRates(1, maxSend, 1, maxRecv);
    fBuildInfo = BuildInformation(settings.UseRTP());

    fRoster = std::make_unique<CClientList>(rosterContext);
    fRoster->SetTitle(fTarget.description);
    // Chat goes out through SendData without advancing the sequence, with headers for the
    // reflector port and message 0; the nickname is read through the lambda at each use.
    fChat = std::make_unique<CChatTransport>(
        *fRoster, rosterContext, chatSink,
        CChatTransport::environment_t{
            [this](std::span<const uint8_t> d, uint32_t priority) { SendData(d, false, priority); },
            [this](uint16_t type) { return BuildHeader(fTarget.port, 0, type); },
            [this] { return fNickname; }},
        uptime());
    // Handlers must be in place before sending is enabled and before any thread can dispatch.
    InstallHandlers();
    fSendingEnabled = true;
}

// Repeating stops first, so no DoSpendTime runs while sockets close; the RTP control descriptor is
// closed only when OpenRtpPath stored one.
CConnection::~CConnection() {
    DoStopRepeating();
    fSockets.CloseAll();
    if (fRtpControl >= 0)
        close(fRtpControl);
}

header_source_t CConnection::HeaderSource() const {
    // The three fields are loaded one by one, not as one snapshot; callers that need the sequence
    // to match a sent record hold fSequenceLock.
    return {fLocalPort.load(), fPublicAddress.load(), fSequence.load()};
}

korvana_hdr_t CConnection::BuildHeader(uint16_t destPort, uint16_t message,
                                       uint16_t dataType) const {
    korvana_hdr_t header;
    ::BuildHeader(&header, HeaderSource(), destPort, message, dataType);
    return header;
}

void CConnection::InstallHandlers() {
    // After a mismatch the intake is halted so nothing more is dispatched, then the host is asked
    // to end the session.
    fDispatcher.SetMismatchHandler([this] {
        fIntake.Halt();
        fHost.DisconnectSoon();
    });
    // Each data type gets one handler; records of any other type find no entry here.
    fDispatcher.SetHandler(kDataTypeShowList,
                           [this](const korvana_hdr_t&, auto) { fHost.ShowClientList(); });
    fDispatcher.SetHandler(kDataTypeOpenContinue,
                           [this](const korvana_hdr_t& h, auto d) { HandleOpenContinue(h, d); });
    fDispatcher.SetHandler(kDataTypeRefusal,
                           [this](const korvana_hdr_t&, auto d) { HandleRefusal(d); });
    fDispatcher.SetHandler(kDataTypeMessageOfTheDay,
                           [this](const korvana_hdr_t&, auto d) { HandleMessageOfTheDay(d); });
    fDispatcher.SetHandler(kDataTypeVideo,
                           [this](const korvana_hdr_t&, auto d) { fRoster->AddVideo(d); });
    fDispatcher.SetHandler(kDataTypeChat,
                           [this](const korvana_hdr_t&, auto d) { fChat->DoChatMessage(d); });
    fDispatcher.SetHandler(kDataTypeSupervisor,
                           [this](const korvana_hdr_t&, auto d) { fChat->DoSupervisor(d); });
    fDispatcher.SetHandler(kDataTypeAudio,
                           [this](const korvana_hdr_t&, auto d) { fRoster->AddAudio(d); });
}

void CConnection::SetRates(double minSend, double maxSend, double minRecv, double maxRecv) {
    fRates.SetRates(minSend, maxSend, minRecv, maxRecv);
}

// Starting ------------------------------------------------------------------------------

int CConnection::Resolve(idle_func_t idle, void* argument) {
    // A dotted address needs no lookup; only when it gives 0 is the name resolved on a thread that
    // runs the idle callback, and a failed lookup is reported to the host.
    uint32_t address = DottedToAddress(fTarget.host.c_str());
    if (address == 0 && gethostbyname_thread(fTarget.host.c_str(), idle, argument, &address) != 0) {
        fHost.HostNotFound(fTarget.host);
        return -1;
    }
    SetPeerAddress(address);
    return 0;
}

// The reflector address, the intake's filter and the send address must agree, so they are set only
// together here.
void CConnection::SetPeerAddress(uint32_t address) {
    fReflectorAddress = address;
    fIntake.SetReflectorAddress(address);
    setsockaddr(&fReflectorSocket, address, fTarget.port);
}

// Steps run in order: resolve, find the interface, settle the public address, bind, let the host
// choose a conference, start the workers, then wait for the first answer. Each failure records its
// reason in fStartFailure and returns -1; nonzero idle or ChooseConference results are returned as
// they are, leaving fStartFailure at kNone.
int CConnection::StartSession(idle_func_t idle, void* argument) {
    fStartFailure = EConferenceEnd::kNone;
    if (Resolve(idle, argument) != 0) {
        fStartFailure = EConferenceEnd::kHostNotFound;
        return -1;
    }

    // A bind address of 0 means the interface is looked up from the route to the reflector.
    uint32_t interfaceAddress = fSettings.BindAddress();
    if (interfaceAddress == 0 &&
        getinterfaceaddressbydest(fReflectorAddress, &interfaceAddress, idle, argument) != 0) {
        fStartFailure = EConferenceEnd::kNoInterface;
        return -1;
    }
    // A loopback reflector gets kKorvanaPort as our local port; any other reflector passes 0 to
    // the bind.
    uint16_t localPort = LoopBackAddress(fReflectorAddress) ? kKorvanaPort : 0;

    fMismatch.Reset();
    fPublicAddress = interfaceAddress;
    // When mismatches are fixed, the address reported by the lookup URL wins; if the lookup fails,
    // a stored address is used and the local port becomes kKorvanaPort; if neither exists, the
    // interface address stays.
    if (fSettings.FixAddressMismatch()) {
        uint32_t reported = 0;
        const std::string url = PublicAddressURL(fSettings.PublicAddressSetting());
        if (getmyip(url.c_str(), &reported, idle, argument) == 0) {
            fPublicAddress = reported;
        } else if (uint32_t stored = fSettings.StoredPublicAddress(); stored != 0) {
            fPublicAddress = stored;
            localPort = kKorvanaPort;
        }
    }

    fSockets.SetBindAddress(ntohl(fSettings.BindAddress()));
    fLocalPort = fSockets.BindProtocolSocket(localPort, 50, kFixedPort);
    // Without a protocol socket nothing could be sent or heard: a session that went on would
    // only wait for its time-out.
    if (fLocalPort.load() == 0) {
        fStartFailure = EConferenceEnd::kPortInUse;
        return -1;
    }
    // A second client on the same address cannot have the RTP port; RTP is optional there.
    fRtpBound = fSockets.BindRtpSocket() == 0;
    if (!fRtpBound && fSettings.UseRTP()) {
        fStartFailure = EConferenceEnd::kRtpPortTaken;
        return -1;
    }

    // Quick targets keep their conference id; otherwise the host may change it through `chosen`,
    // and its nonzero answer stops the start.
    if (!fTarget.quick) {
        uint16_t chosen = fTarget.conferenceId;
        if (const int result =
                fHost.ChooseConference(fReflectorAddress, fTarget.port, &chosen, idle, argument);
            result != 0)
            return result;
        fTarget.conferenceId = chosen;
    }

    // StartThreads sets kNoResources itself when a worker cannot start.
    if (StartThreads() != 0)
        return -1;

    int result = 0;
    // The workers already run here; the loop ends when the intake has heard the reflector, when
    // idle asks to stop, or when the reflector's port proves unreachable.
    while (!fIntake.IsConnected()) {
        if (idle && (result = idle(argument)) != 0)
            return result;
        // Nothing listens on the reflector's port: waiting for the time-out would only hide it.
        if (fSockets.Protocol().GetPortUnreachableAddress() == fReflectorSocket.sin_addr.s_addr) {
            fStartFailure = EConferenceEnd::kPortUnreachable;
            return -1;
        }
        msleep(kWaitForFirstDatagramMs);
    }
    // Periodic dispatch through DoSpendTime starts only once the session is connected.
    DoStartRepeating(0.001);
    // A last idle call lets a cancel that arrived during the wait still stop the start.
    return idle ? idle(argument) : 0;
}

// Answers a direct call: the address must be dotted, nothing is looked up or waited for, and the
// session counts as started as soon as the workers run. Marking it direct makes a peer's close
// record end the session.
int CConnection::StartDirectConnect() {
    fStartFailure = EConferenceEnd::kNone;
    fTarget.direct = true;
    fTarget.quick = true;
    const uint32_t address = DottedToAddress(fTarget.host.c_str());
    if (address == 0) {
        fStartFailure = EConferenceEnd::kHostNotFound;
        return -1;
    }
    SetPeerAddress(address);
    uint32_t interfaceAddress = fSettings.BindAddress();
    if (interfaceAddress == 0 &&
        getinterfaceaddressbydest(address, &interfaceAddress, nullptr, nullptr) != 0) {
        fStartFailure = EConferenceEnd::kNoInterface;
        return -1;
    }
    fMismatch.Reset();
    fPublicAddress = interfaceAddress;
    // The caller sends to the standard port, where our listener heard it.
    fSockets.SetBindAddress(ntohl(fSettings.BindAddress()));
    fLocalPort = fSockets.BindProtocolSocket(kKorvanaPort, 50, kFixedPort);
    if (fLocalPort.load() == 0) {
        fStartFailure = EConferenceEnd::kPortInUse;
        return -1;
    }
    fSockets.BindRtpSocket();  // RTP is not used between two peers
    if (StartThreads() != 0)
        return -1;
    DoStartRepeating(0.001);
    return 0;
}

int CConnection::StartThreads() {
    // Run puts the version text into every record, so it must exist before the threads start.
    fVersionText = MakeVersionText(fSettings.LanguageTag(), fSettings.SiteAddress());
    fHost.SessionStarted(*this);
    if (!StartThread(SessionThread) || !StartThread(OutputQueueThread) ||
        !StartThread(SendQueueThread)) {
        fStartFailure = EConferenceEnd::kNoResources;
        return -1;
    }
    return 0;
}

bool CConnection::StartThread(void* (*body)(void*)) {
    // The reference is taken before the thread exists so the thread's final RefDel always has one
    // to drop; a failed create gives it back at once.
    RefAdd();  // each worker holds the session for its lifetime
    pthread_t thread;
    if (pthread_create(&thread, nullptr, body, this) != 0) {
        RefDel();
        return false;
    }
    // Handles are kept under the lock so Close can take the whole list and join it.
    std::lock_guard<std::mutex> lock(fThreadsLock);
    fThreads.push_back(thread);
    return true;
}

// Worker threads --------------------------------------------------------------------------

void* CConnection::SessionThread(void* self) {
    auto* session = static_cast<CConnection*>(self);
    session->Run();
    // Drops the reference StartThread took for this worker, after the body has returned.
    session->RefDel();
    return nullptr;
}

void* CConnection::OutputQueueThread(void* self) {
    auto* session = static_cast<CConnection*>(self);
    session->RunOutputQ();
    session->RefDel();
    return nullptr;
}

void* CConnection::SendQueueThread(void* self) {
    auto* session = static_cast<CConnection*>(self);
    session->RunSendQueue();
    session->RefDel();
    return nullptr;
}

void CConnection::Run() {
    // Order matters: RTP registration comes before the first record, and OpenRtpPath runs after
    // it, so the first open/continue still says RTP is not set up.
    fSockets.StartPacing();
    fSockets.Protocol().SetRateLimit(fRates.GetCurrentSend());
    const int rtpControl = RegisterRtp();
    SendOpenContinue(kMessageOpenContinue);
    OpenRtpPath(rtpControl);
    uint32_t lastQuery = TickCount();
    uint32_t lastRecord = lastQuery;
    SendRateControl();

    // Whatever waits is read in batches, one system call for many datagrams.
    auto records = std::make_unique<transport_t[]>(kReceiveBatch);
    auto froms = std::make_unique<sockaddr_in[]>(kReceiveBatch);
    while (!fClosing) {
        const int received =
            fSockets.ReadBatch(kReceiveTimeoutMs, records.get(), froms.get(), kReceiveBatch);
        for (int i = 0; i < received; ++i) {
            // Zero-length reads are skipped rather than passed to the intake.
            if (records[i].length > 0)
                fIntake.Accept(records[i], froms[i].sin_addr.s_addr);
        }
        const uint32_t now = TickCount();
        // Unsigned subtraction keeps working when TickCount wraps: now 5 and lastQuery 0xFFFFFFF0
        // give 21.
        if (now - lastQuery > kAnnounceTicks) {
            lastQuery = now;
            SendRateControl();
        }
        if (now - lastRecord > kAnnounceTicks) {
            lastRecord = now;
            SendOpenContinue(kMessageOpenContinue);
        }
        // Chat reports ride on the same loop, so they stop when fClosing is set.
        if (fChat->ReportDue())
            fChat->SendAvailableItemReport();
    }
}

int CConnection::StopWhenClosing(void* self) {
    // Idle callback for the RTP setup calls: returning -1 once closing makes them give up.
    return static_cast<CConnection*>(self)->fClosing ? -1 : 0;
}

int CConnection::RegisterRtp() {
    // Returns -1 when RTP is unbound or disabled; otherwise the setup result, which OpenRtpPath
    // takes as its control handle.
    if (!fRtpBound || !fSettings.UseRTP())
        return -1;
    return setup_rtp(fReflectorAddress.load(), fTarget.port, fTarget.conferenceId,
                     fSettings.BindAddress(), StopWhenClosing, this);
}

void CConnection::OpenRtpPath(int control) {
    if (!fRtpBound || !fSettings.UseRTP())
        return;
    // From now on our records say we take RTP, whether or not the reflector accepted us.
    fRtpSetUp = true;
    // A failed registration still leaves fRtpSetUp set, so the records keep saying we take RTP.
    if (control < 0)
        return;
    fRtpControl = control;
    if (setup_rtp_finish(control, StopWhenClosing, this) != 0)
        return;
    sockaddr_in reflector{};
    setsockaddr(&reflector, fReflectorAddress.load(), kRtpPort);
    // The opening datagram goes to the reflector's RTP port, not to the session port.
    fSockets.Rtp().SendTo(kRtpOpening, sizeof kRtpOpening, reflector, true);
}

bool CConnection::AcceptRtp(const transport_t& record) {
    // Datagrams shorter than a fixed RTP header are refused; longer ones are clipped to
    // kTransportDataSize before parsing.
    if (record.length < int32_t(kRtpFixedHeaderSize))
        return false;
    const std::span<const uint8_t> datagram(record.data,
                                            std::min(size_t(record.length), kTransportDataSize));
    // Malformed headers go no further; sources nobody announced yet are left to the dispatch,
    // which runs after the announcements queued before them.
    if (!ParseRtpPacket(datagram))
        return false;
    // Accounting happens before queuing, so a datagram the full queue rejects is still counted.
    fRoster->AccountRtpDatagram(datagram);
    if (!fInputQueue.Add(record, NowMillis()))
        return false;
    // Waking the main loop lets DoSpendTime drain the new datagram without waiting for its next
    // turn.
    CRepeaterLoop::Main().Wake();
    return true;
}

void CConnection::RunOutputQ() {
    // Each queued frame is its key flag followed by its bytes.
    while (!fClosing) {
        int size = 0;
        // Get blocks; a closed queue gives no frame, and the loop then sees fClosing and ends.
        auto frame = fOutputQueue.Get(&size, true);
        // A frame needs its flag byte and at least one data byte.
        if (!frame || fClosing || size < 2)
            continue;
        SendVideoFrame(frame.get() + 1, uint32_t(size - 1), frame[0] != 0);
    }
}

void CConnection::SendVideoFrame(const uint8_t* data, uint32_t size, bool key) {
    VideoFragmentSource source;
    source.reflectorPort = fTarget.port;
    source.srcPort = fLocalPort.load();
    source.srcAddress = fPublicAddress.load();
    // A frame queued before a codec change goes out with the new generation.
    source.codecGeneration = uint16_t(fCodecGeneration.load());
    // The whole frame is split into datagrams no longer than the shared packet length before any
    // is sent.
    std::vector<std::vector<uint8_t>> datagrams = fFragmenter.NextFrame(
        VideoFrame{data, size, key}, source, size_t(fMaxPacketLength.GetMaxPacketLength()));
    for (std::vector<uint8_t>& datagram : datagrams) {
        if (fClosing)
            return;
        // Every fragment takes the open/continue sequence current when it is queued.
        std::lock_guard<std::mutex> sequenceLock(fSequenceLock);
        SetColorPacketSequence(datagram, fSequence.load());
        // Each fragment advances the sequence, so consecutive fragments carry consecutive numbers.
        SendData(datagram, true, CQueue::kNoPriority);
    }
}

void CConnection::RunSendQueue() {
    while (!fClosing) {
        int size = 0;
        auto datagram = fSendQueue.Get(&size, true);
        if (!datagram || fClosing)
            continue;
        // This thread is the only one that sends queued datagrams, in the order and priority the
        // queue gives.
        SendTo({datagram.get(), size_t(size)}, false);
    }
}

// Sending -----------------------------------------------------------------------------------

int CConnection::SendFrame(const uint8_t* data, uint32_t size, bool key) {
    // Returns 0 for empty input or a queued frame, -1 when closing, without a roster or with a
    // full queue, and 1 when nobody views us.
    if (!data || size == 0)
        return 0;
    if (fClosing || !fRoster || FrameQueueIsFull())
        return -1;
    if (fRoster->CountViewers() == 0)
        return 1;
    // Layout matches RunOutputQ: key flag first, then the frame bytes.
    std::vector<uint8_t> frame(size_t(size) + 1);
    frame[0] = key ? 1 : 0;
    std::memcpy(frame.data() + 1, data, size);
    fOutputQueue.Add(frame.data(), int(frame.size()));
    return 0;
}

bool CConnection::FrameQueueIsFull() {
    // Full when the send budget is spent or any frame is still waiting, so this path queues at
    // most one frame while the queue is nonempty.
    return fSockets.Protocol().GetByteLimit() <= 0 || fOutputQueue.Length() > 0;
}

void CConnection::SetVideoDescription(uint16_t height, uint16_t width, uint32_t wireCode) {
    // Height takes bits 48 to 63, width 32 to 47, the wire code the low 32; SendOpenContinue
    // unpacks it with the same shifts, so 240 by 320 reads back as 240 and 320.
    fVideoDescription = uint64_t(height) << 48 | uint64_t(width) << 32 | wireCode;
}

int CConnection::SendData(std::span<const uint8_t> datagram, bool advance, uint32_t priority) {
    if (fClosing)
        return -1;
    // The datagram is only queued; the returned length says nothing about whether it was sent.
    fSendQueue.Add(datagram.data(), int(datagram.size()), priority);
    if (advance)
        ++fSequence;
    return int(datagram.size());
}

int CConnection::SendTo(std::span<const uint8_t> datagram, bool bypass) {
    // Sends at once to the reflector; the bypass flag is passed on to the protocol socket.
    if (!fSendingEnabled || fClosing)
        return -1;
    const int sent =
        fSockets.Protocol().SendTo(datagram.data(), int(datagram.size()), fReflectorSocket, bypass);
    if (sent <= 0) {
        ++fSendErrors;
        return -1;
    }
    // Each datagram counts 28 bytes more than its payload: a 100-byte send adds 128 to fSentBytes,
    // which feeds the measured rate in the records.
    fSentBytes += uint32_t(sent) + 28;
    ++fSentPackets;
    return sent;
}

int CConnection::SendAudio(const uint8_t* data, int length, int codec, uint32_t timestamp) {
    if (!data || length <= 0)
        return -1;
    // Close takes this lock after setting fClosing, so it waits for a send already past this
    // point.
    std::lock_guard<std::mutex> lock(fAudioLock);
    if (!IsConnected() || !HasListeners())
        return -1;
    uint8_t header[kKorvanaHeaderSize];
    // The header is built per call, so each audio packet carries the current source fields.
    EncodeHeader(BuildHeader(fTarget.port, 0, kDataTypeAudio), header);
    const size_t maxPacket = size_t(fMaxPacketLength.GetMaxPacketLength());
    return fAudioWriter.Send(header, maxPacket, {data, size_t(length)}, codec, fTarget.conferenceId,
                             timestamp, [this](const uint8_t* datagram, size_t bytes) {
                                 // Audio datagrams do not advance the sequence and go out at
                                 // kAudioPriority.
                                 SendData({datagram, bytes}, false, kAudioPriority);
                             });
}

bool CConnection::HasListeners() {
    if (fClosing)
        return false;
    return fRoster->CountAudioListeners() > 0;
}

void CConnection::SetAudioComponent(std::optional<uint8_t> announcedCodec) {
    // -1 means no audio description in the records.
    fAnnouncedCodec = announcedCodec ? int(*announcedCodec) : -1;
}

bool CConnection::SendOpenContinue(uint16_t message) {
    // The lock keeps the sequence in the record in step with its queuing, as in SendVideoFrame.
    std::lock_guard<std::mutex> sequenceLock(fSequenceLock);
    const uint32_t now = uptime();
    const uint32_t sentBytes = fSentBytes.load();
    const uint32_t recvBytes = fIntake.GetReceivedBytes();
    // Rates come from byte deltas since the previous record, which then becomes the new baseline
    // for both directions.
    const uint16_t measuredSend = MeasuredRateKbps(sentBytes, fReportSentBytes, now, fReportTimeMs);
    const uint16_t measuredRecv = MeasuredRateKbps(recvBytes, fReportRecvBytes, now, fReportTimeMs);
    fReportSentBytes = sentBytes;
    fReportRecvBytes = recvBytes;
    fReportTimeMs = now;

    // Only an open/continue lists the participants; a close record carries none.
    const std::vector<clientinfo_t> entries =
        message == kMessageOpenContinue ? fRoster->CopyClients() : std::vector<clientinfo_t>();
    oc_build_t build;
    build.source = HeaderSource();
    build.conferenceId = fTarget.conferenceId;
    build.message = message;
    build.version = fRecordVersion.load();
    build.nickname = fNickname;
    build.sendMode = fSendMode.load();
    build.entries = entries;
    build.buildInfo = fBuildInfo;
    build.versionText = fVersionText;
    build.rateReport = fRates.RateReport(measuredSend, measuredRecv);
    build.maxLength = size_t(fMaxPacketLength.GetMaxPacketLength());
    build.rtpSetUp = fRtpSetUp.load();
    build.rtpProtocol = fRtpBound && fSettings.UseRTP();
    // A video description is included only when we send video; the codec generation keeps its low
    // 16 bits.
    if (build.sendMode == kSendModeVideo) {
        const uint64_t described = fVideoDescription.load();
        build.videoDescription = EncodeColorData(
            MakeColorData(fCodecGeneration.load() & 0xFFFF, uint16_t(described >> 48),
                          uint16_t(described >> 32), uint32_t(described)));
    }
    if (const int announced = fAnnouncedCodec.load(); announced >= 0) {
        build.hasAudio = true;
        build.audioDescription = std::array<uint8_t, kAudioDescriptionSize>{uint8_t(announced)};
    }
    std::array<uint8_t, 2048> buffer;
    const size_t length = BuildOpenContinue(build, buffer);
    const std::span<const uint8_t> record(buffer.data(), length);

    // Records other than open/continue, such as the close, skip the queue and the sequence, so
    // they go out even while the queue is being shut.
    if (message != kMessageOpenContinue) {
        SendTo(record, false);
        return false;
    }
    // The detector compares this record with earlier ones; a change raises the version only after
    // this record is queued.
    const bool changed = fChangeDetector.OCHasChanged(record);
    SendData(record, true, kOpenContinuePriority);
    // A changed record carries the old version; the next one says it is new.
    if (changed)
        ++fRecordVersion;
    return changed;
}

void CConnection::SendRateControl() {
    const ratecontrolquery_t query =
        fRates.MakeQuery(HeaderSource(), fTarget.port, fSentBytes.load(), uptime());
    uint8_t datagram[kRateQuerySize];
    EncodeRateQuery(query, datagram);
    // Rate queries skip the send queue so their timing is not delayed by queued data.
    SendTo(datagram, true);
}

// Receiving -------------------------------------------------------------------------------

void CConnection::HandleRateQuery(std::span<const uint8_t> datagram) {
    // Malformed queries are dropped; a reply is built from our received byte count and sent at
    // once.
    auto query = DecodeRateQuery(datagram);
    if (!query)
        return;
    const ratecontrolreply_t reply = fRates.HandleRateControlQuery(
        *query, HeaderSource(), fTarget.port, fIntake.GetReceivedBytes(), uptime());
    uint8_t out[kRateReplySize];
    EncodeRateReply(reply, out);
    SendTo(out, true);
}

void CConnection::HandleRateReply(std::span<const uint8_t> datagram) {
    auto reply = DecodeRateReply(datagram);
    if (!reply)
        return;
    // The socket's rate limit changes only when the reply changed the controller's send rate.
    if (fRates.DoRateReplyPacket(*reply, uptime()))
        fSockets.Protocol().SetRateLimit(fRates.GetCurrentSend());
}

void CConnection::HandleOpenContinue(const korvana_hdr_t& header,
                                     std::span<const uint8_t> datagram) {
    if (!CheckOpenContinue(datagram))
        return;
    // Every valid record updates the roster, including a close record.
    fRoster->UpdateClient(datagram);
    // A peer that leaves a direct session leaves nobody to talk to.
    if (fTarget.direct && header.message == kMessageClose) {
        fIntake.Halt();
        DoStopRepeating();
        fHost.DisconnectSoon();
    }
}

void CConnection::HandleRefusal(std::span<const uint8_t> datagram) {
    auto text = RefusalText(datagram);
    if (!text)
        return;
    // Halting the intake and stopping the repeater first means nothing more is dispatched before
    // the host ends the session.
    fIntake.Halt();
    DoStopRepeating();
    fHost.DisconnectSoon();
    fHost.ShowMessage(ISessionHost::EMessage::kRefusal, *text);
}

void CConnection::HandleMessageOfTheDay(std::span<const uint8_t> datagram) {
    auto text = MessageOfTheDayText(datagram);
    if (!text)
        return;
    // Kept so the text can be read after it was shown.
    fMotd = *text;
    fHost.ShowMessage(ISessionHost::EMessage::kMessageOfTheDay, *text);
}

void CConnection::DoSpendTime() {
    // A halted intake, after refusal, mismatch or close, is not drained again.
    if (fIntake.IsHalted())
        return;
    // Protocol records go through the dispatch table; RTP datagrams go to the roster.
    fIntake.Drain(fDispatcher, [this](const uint8_t* data, int size) {
        fRoster->DoRTP({data, size_t(size)});
    });
}

int CConnection::AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) {
    return fHost.AskAddressMismatch(publicAddress, reportedAddress);
}

void CConnection::AcceptReportedAddress(uint32_t reportedAddress) {
    // The stored address is what StartSession falls back on when the public address lookup fails.
    fPublicAddress = reportedAddress;
    fSettings.StorePublicAddress(reportedAddress);
}

int CConnection::CountViewers() {
    return fRoster->CountViewers();
}

netstat_t CConnection::GetNetStats() const {
    netstat_t stats;
    stats.retransmissions = fChat->GetRetransmissions();
    stats.itemsRequested = fChat->GetItemsRequested();
    stats.recvPackets = fSockets.GetReceivedPackets();
    stats.recvBytes = fSockets.GetReceivedBytes();
    stats.recvErrors = fSockets.GetReceiveErrors();
    stats.recvLoss = fRates.GetReceiveLoss();
    stats.sentPackets = fSentPackets.load();
    stats.sentBytes = fSentBytes.load();
    stats.sendErrors = fSendErrors.load();
    stats.sendLoss = fRates.GetSendLoss();
    // Drops are read once so frames and datagrams come from the same count.
    const backlog_drops_t drops = fInputQueue.GetDrops();
    stats.droppedFrames = drops.frames;
    stats.droppedDatagrams = drops.datagrams;
    return stats;
}

// Closing -----------------------------------------------------------------------------------

void CConnection::Close(bool async) {
    // RTP stops first and the intake is halted, so nothing new is read or dispatched while the
    // close goes out.
    fSockets.Rtp().Close();
    fIntake.Halt();
    DoStopRepeating();

    // Tell the others we leave, even if the reflector never answered.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            msleep(kCloseRecordGapMs);
        SendOpenContinue(kMessageClose);
    }
    // fClosing is set only after the close records, since SendTo refuses to send once it is set.
    fHost.SessionClosing();

    fClosing = true;
    { std::lock_guard<std::mutex> wait(fAudioLock); }  // an audio send in progress ends first
    // Closing the queues wakes workers blocked in Get, so the joins below can finish.
    fInputQueue.Close();
    fOutputQueue.Close();
    fSendQueue.Close();
    fSockets.StopPacing();
    std::vector<pthread_t> threads;
    {
        std::lock_guard<std::mutex> lock(fThreadsLock);
        threads.swap(fThreads);
    }
    // Joined outside the lock; each join also follows that worker's RefDel.
    for (pthread_t thread : threads)
        pthread_join(thread, nullptr);

    // The roster and its records belong to the main thread: they go before the drain.
    fChat.reset();
    fRoster.reset();
    fHost.Disconnected();

    // The drain's three seconds count from the close, however late its thread gets going.
    fDrainEndMs = uptime() + kDrainSeconds * 1000;
    // Shutdown passes false to drain on the caller's thread; a detached thread that cannot start
    // also falls back to draining here.
    if (!async) {
        DrainAndRelease();
        return;
    }
    pthread_t drain;
    if (pthread_create_detached(&drain, DrainThread, this) != 0)
        DrainAndRelease();
}

void* CConnection::DrainThread(void* self) {
    static_cast<CConnection*>(self)->DrainAndRelease();
    return nullptr;
}

void CConnection::DrainAndRelease() {
    // Late datagrams are read and dropped, so the reflector's last words do not pile up.
    const uint32_t end = fDrainEndMs;
    uint8_t buffer[2048];
    sockaddr_in from{};
    // The signed difference survives a wrap of uptime: end 5 and uptime 0xFFFFFFFE give 7, so
    // draining goes on.
    while (int32_t(end - uptime()) > 0) {
        // Each wait is at most 50 ms, so the deadline is overshot by at most that.
        if (fSockets.Protocol().WaitForData(50))
            fSockets.Protocol().RecvFrom(buffer, sizeof buffer, &from);
    }
    // Drops one reference once the drain deadline has passed.
    RefDel();
}
