#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "audio/CParticipantAudio.h"

#include "foundation/CPeriodical.h"
#include "participants/CMessageRegister.h"
#include "participants/ClientCompare.h"
#include "session/OpenContinue.h"

class CAudioSinkSlot;
class CClientList;
class CClientVideoLink;
class CRtpVideoAssembler;
class IRosterContext;
struct rtp_packet_t;

// Payload types that name a participant's RTP sources.
constexpr uint8_t kRtpAudioPayloadType = 4;
constexpr uint8_t kRtpVideoPayloadType = 34;
constexpr uint8_t kRtpVideoPayloadTypeDynamic = 101;

// Media that reached a participant in another format than the reflector's own datagrams,
// already taken out of its packets. Every such path enters the participant's audio and video
// here.
struct foreign_media_t {
    enum class kind_t : uint8_t { kVideoFrame, kAudioFrames };
    kind_t kind = kind_t::kVideoFrame;
    // A whole compressed video frame or whole audio frames; may be empty (losses only).
    std::span<const uint8_t> bytes;
    int audioCodec = 0;          // audio: the decoder made when the participant has none
    uint32_t lostDatagrams = 0;  // video: datagrams missing before this frame
    uint32_t droppedFrames = 0;  // video: frames given up before it
};

// Per-second figures of one participant, in this order.
struct clientstats_t {
    double packets;
    double lostVideoPackets;
    double frames;
    double abandonedFrames;
    double bytes;
    double videoBytes;
    double decodeFailures;
};

// A counter's smoothed per-second rate, as CRate computes it, but sampled by the roster's pass
// for all records at once instead of by a scheduled task of its own: ten thousand
// participants would otherwise keep seventy thousand tasks in the scheduler. Main thread.
class CClientRate {
public:
    explicit CClientRate(int n) : fWeight((n < 1 ? 0.5 : n - 0.5) / (n < 1 ? 1 : n)) {}
    void SetValue(int32_t value) { fCurrent = value; }
    void Sample(int64_t elapsedMs);
    double GetRate() const { return fRate; }

private:
    int32_t fCurrent = 0;
    int32_t fLastSampled = 0;
    double fRate = 0;
    double fWeight;
};

// Everything known about one remote participant, identified by its address: its last
// announcement, its relation to the local user, version and rates, traffic counters with
// smoothed rates, and the registers of chat items received from it. The roster runs its idle
// task (one periodical for all records, so a large roster costs the main loop nothing extra).
class CClient : public CPeriodical {
public:
    CClient(CClientList& roster, IRosterContext& context, uint32_t address);
    ~CClient() override;

    // Announcements (called by the roster under its lock).
    bool OCIsOld(const opencontinue_t& record);
    void SetClientDetail(const opencontinue_t& record);
    void SetClientInfo(const clientinfo_t& entry);
    clientinfo_t GetClientInfo() const;
    void SetVersionData(const versiondata_t& data);
    void SetRateReportData(const ratereportdata_t& data) { fRateReport = data; }
    ratereportdata_t GetRateReportData() const { return fRateReport; }
    void SetSSRC(uint8_t payloadType, uint32_t identifier);
    uint32_t GetSSRC(uint8_t payloadType) const;

    // Identity and what the participant said.
    uint32_t GetAddress() const { return fAddress; }
    std::string_view GetUserName() const;
    bool NameMatches(std::string_view name) const;
    uint8_t GetSendMode() const { return fRecord.send_mode; }
    uint8_t GetCapabilities() const { return fRecord.capabilities; }
    // The four-character code of the video it sends, from its video description.
    uint32_t GetVideoCodec() const { return fVideoCodec; }
    void SetVideoCodec(uint32_t codec);
    const clientinfo_t& GetStoredInfo() const { return fInfo; }
    // What the sort orders compare, as of the last change the roster was told of.
    const client_sort_key_t& SortKey() const { return fSortKey; }
    client_sort_key_t MakeSortKey() const;
    bool HasVersion() const { return fHasVersion; }
    std::string GetVersionString() const;  // first line; empty without a version block
    std::string GetVersionDescription() const;
    bool HasDetail() const { return fHasDetail; }
    // Set by the roster once the arrival has been announced; changes are reported after it.
    void SetArrived() { fArrived = true; }

    bool WantsVideo() const { return fInfo.viewing != 0; }
    bool WantsAudio() const { return (fInfo.flags & kInfoAudio) != 0; }
    bool AcceptsVidClosure() const { return (fRecord.capabilities & kCapCloseVideo) != 0; }
    bool ChatIsFiltered() const;
    bool IsTyping() const { return (fInfo.flags & kInfoTyping) != 0; }

    // Milliseconds this participant has left before it is dropped for silence.
    int64_t GetTTL() const;
    int64_t GetElapsedTime() const;  // seconds since it joined
    std::string GetElapsedText() const;
    int GetViewerValue() const;
    int GetLocalRxRate() const;  // kilobits per second
    double GetFrameRate() const { return fFramesRate.GetRate(); }
    clientstats_t GetStats() const;

    // Session thread: one accepted datagram from this participant.

    // The local user's wishes about this participant.
    bool GetViewingWish() const { return fViewingWish; }
    void SetViewingWish(bool wish);
    bool GetCloseMyVideo() const { return fCloseMyVideo; }
    void DoCloseMyVid() { fCloseMyVideo = !fCloseMyVideo; }
    bool HasVideoWindow() const { return fHasVideoWindow; }
    void SetHasVideoWindow(bool open);
    void WindowClosed();
    void ResetTypingIndicator();

    // Chat items received from this participant, and retransmission bookkeeping.
    CMessageRegister& PublicItems() { return fPublicItems; }
    CMessageRegister& PrivateItems() { return fPrivateItems; }
    CMessageRegister& RequestedItems() { return fRequestedItems; }
    void CountItemRequested() { ++fItemsRequested; }
    void CountRetransmission() { ++fRetransmissionsSent; }
    int GetItemsRequested() const { return fItemsRequested; }
    int GetRetransmissionsSent() const { return fRetransmissionsSent; }

    // Video accounting kept for the participant's announcements and statistics.
    void NoteVideoSequence(uint32_t seq) { fLastVideoSeq = seq; }
    void CountVideoLost(int lost);
    void CountFrameDecoded(int bytes);
    void CountFrameAbandoned() { ++fFramesAbandoned; }
    void CountDecodeFailure() { ++fDecodeFailures; }

    // Audio: the codec the participant announced (block 28) or sent last, and the decoder
    // that plays what it sends into its sink. Decoders come from the roster's factory.
    void SetAudioData(const uint8_t* block, int size) { fAudio.SetAudioData(block, size); }
    int GetAudioCodec() const { return fAudio.GetAudioCodec(); }
    void OpenAudioCodec(int codecId) { fAudio.OpenAudioCodec(codecId); }
    // Main thread: one audio datagram from this participant; 0 when its decoder took it.
    int AddAudio(std::span<const uint8_t> datagram);
    void CleanupAudio() { fAudio.CleanupAudio(); }
    bool HasAudioDecoder() const { return fAudio.HasDecoder(); }
    // Where the decoded audio goes; the owner installs a sink (none drops it).
    CAudioSinkSlot& GetAudioSink() { return *fAudioSink; }
    // Audio datagrams received, and those missing by their sequence numbers.
    int GetAudioDatagrams() const { return fAudioDatagrams; }
    int GetAudioLosses() const { return fAudioLosses; }

    // The participant's received video (main thread).
    CClientVideoLink& Video() { return *fVideo; }

    // Main thread: the way in for media that is not in the reflector's datagram format. For
    // audio 0 when the decoder took it.
    int AddMedia(const foreign_media_t& media);
    // Main thread: RTP datagrams the roster matched to this participant by their source.
    // Video packets (payload types 34, 101) are assembled into frames; audio (type 4) frames
    // go to the participant's decoder, a G.723.1 one when it has none.
    void RTPvideo(const rtp_packet_t& packet);
    int RTPaudio(const rtp_packet_t& packet);
    // Null until the first RTP video packet.
    const CRtpVideoAssembler* GetRtpVideo() const { return fRtpVideo.get(); }

    // Copies the counters into the rate meters; SampleRates then moves the meters on.
    void DoSpendTime() override;
    void SampleRates(int64_t elapsedMs);

private:
    friend class CClientList;

    void NotifyChanged();
    // Tells the roster that fields behind the sort keys or the name may have changed.
    void KeysChanged();
    void Heard();

    CClientList& fRoster;
    IRosterContext& fContext;
    const uint32_t fAddress;
    int64_t fJoinedSeconds;
    int64_t fLastHeardMicros;

    // Kept by the roster: list order (newest first), silence order (longest silent first),
    // creation serial, and whether the record is in the name index and the ordered view.
    CClient* fPrev = nullptr;
    CClient* fNext = nullptr;
    CClient* fQuieter = nullptr;
    CClient* fLouder = nullptr;
    uint64_t fSerial = 0;
    bool fListed = false;
    client_sort_key_t fSortKey;

    opencontinue_t fRecord{};
    bool fHasDetail = false;
    bool fArrived = false;
    clientinfo_t fInfo{};
    ratereportdata_t fRateReport{};
    versiondata_t fVersion{};
    bool fHasVersion = false;
    uint32_t fVideoCodec = 0;
    uint32_t fAudioSSRC = 0;
    uint32_t fVideoSSRC = 0;

    bool fViewingWish;
    bool fCloseMyVideo = false;
    bool fHasVideoWindow = false;

    // Written by the session thread, read on the main thread.
    int32_t fVideoBytes = 0;
    int32_t fFramesDecoded = 0;
    int32_t fFramesAbandoned = 0;
    int32_t fDecodeFailures = 0;
    int32_t fVideoLostTotal = 0;
    uint32_t fLastVideoSeq = 0;
    uint32_t fVideoSeqAtRecord = 0;
    int32_t fVideoLostSinceRecord = 0;

    CClientRate fBytesRate{5};
    CClientRate fVideoBytesRate{5};
    CClientRate fPacketsRate{5};
    CClientRate fVideoLostRate{5};
    CClientRate fFramesRate{5};
    CClientRate fAbandonedRate{5};
    CClientRate fDecodeFailureRate{5};

    std::unique_ptr<CClientVideoLink> fVideo;
    std::unique_ptr<CRtpVideoAssembler> fRtpVideo;

    CMessageRegister fPublicItems;
    CMessageRegister fPrivateItems;
    CMessageRegister fRequestedItems;
    int fItemsRequested = 0;
    int fRetransmissionsSent = 0;

    CAudioSinkSlot* fAudioSink;  // one reference; the decoder takes its own
    CParticipantAudio fAudio;
    int fAudioDatagrams = 0;
    int fAudioLosses = 0;
    uint32_t fLastAudioSeq = 0;
};
