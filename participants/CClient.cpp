/*
 * Each instance keeps one remote participant's state: the last applied record, the latest info and
 * version data, the audio decoder path and the video link, plus raw counters and smoothed rates.
 * Audio datagrams and RTP packets come in through AddAudio, RTPaudio and RTPvideo, and all of them
 * reach the decoders through AddMedia or the audio object. Changes reach the roster in two ways:
 * KeysChanged asks it to refile the client, and NotifyChanged reports a change, but only once
 * fArrived is set. DoSpendTime loads cumulative counters, and SampleRates then turns their growth
 * over the elapsed time into smoothed per-second rates.
 */
#include "participants/CClient.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioDatagram.h"
#include "audio/CAudioSinkSlot.h"
#include "foundation/CClock.h"
#include "foundation/ResourceStrings.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "participants/ClientCompare.h"
#include "participants/IRosterContext.h"
#include "session/RtpPacket.h"
#include "video/CClientVideo.h"
#include "video/CRtpVideoAssembler.h"

namespace {

// A jump in audio sequence numbers beyond this is a restart, not a loss.
constexpr uint32_t kAudioLossWindow = 1000;

}  // namespace

// The audio decoder factory captures the roster by reference, so the roster has to outlive this
// client. The sort key is built last, after the video link exists, because it reads the client's
// other fields.
CClient::CClient(CClientList& roster, IRosterContext& context, uint32_t address)
    : fRoster(roster),
      fContext(context),
      fAddress(address),
      fJoinedSeconds(NowMicros() / 1'000'000),
      fLastHeardMicros(NowMicros()),
      fViewingWish(context.AutoOpenVideo()),
      fAudioSink(new CAudioSinkSlot),
      fAudio([&roster](int codecId) { return roster.MakeAudioDecoder(codecId); }, fAudioSink) {
    fVideo = std::make_unique<CClientVideoLink>(*this, roster.VideoDecoders());
    fVideo->SetObserver(roster.GetVideoObserver());
    fSortKey = MakeSortKey();
}

// Audio is cleaned up before the sink reference is dropped, since the audio object was handed that
// sink at construction.
CClient::~CClient() {
    DoStopRepeating();
    fAudio.CleanupAudio();
    fAudioSink->RefDel();
}

// A datagram that fails to parse returns -1 and leaves the sequence counters untouched.
int CClient::AddAudio(std::span<const uint8_t> datagram) {
    audio_datagram_t parsed{};
    if (ParseAudioDatagram(datagram.data(), datagram.size(), &parsed) != 0)
        return -1;
    // Datagrams of one send share a number; a sender that starts again counts from 0.
    const uint32_t gap = parsed.seqNum - fLastAudioSeq;
    if (fAudioDatagrams > 0 && gap > 1 && gap < kAudioLossWindow)
        fAudioLosses += int(gap - 1);
    fLastAudioSeq = parsed.seqNum;
    ++fAudioDatagrams;
    return fAudio.AddAudio(datagram.data(), datagram.size());
}

// Video always returns 0, and audio frames count toward fAudioDatagrams just as parsed datagrams
// do.
int CClient::AddMedia(const foreign_media_t& media) {
    if (media.kind == foreign_media_t::kind_t::kAudioFrames) {
        ++fAudioDatagrams;
        return fAudio.AddFrames(media.bytes, media.audioCodec);
    }
    fVideo->AddFrame(media.bytes, media.lostDatagrams, media.droppedFrames);
    return 0;
}

// The assembler is created on the first RTP video packet. It is told to keep frames only while we
// want video and a decoder exists.
void CClient::RTPvideo(const rtp_packet_t& packet) {
    if (!fRtpVideo)
        fRtpVideo = std::make_unique<CRtpVideoAssembler>();
    CClientVideo& video = fVideo->Video();
    const bool receiving = fViewingWish && video.GetDecoder() != nullptr;
    const rtp_video_step_t step =
        fRtpVideo->Add(packet, receiving, video.GetCounters().decodedFrames);
    // A step with no frame and no losses or drops has nothing to report.
    if (step.frame.empty() && step.lostDatagrams == 0 && step.droppedFrames == 0)
        return;
    foreign_media_t media;
    media.bytes = step.frame;
    media.lostDatagrams = step.lostDatagrams;
    media.droppedFrames = step.droppedFrames;
    AddMedia(media);
}

// Packets of any other payload type are refused with -1. The payload is passed on as frames tagged
// kAudioCodecG723.
int CClient::RTPaudio(const rtp_packet_t& packet) {
    if (packet.payloadType != kRtpAudioPayloadType)
        return -1;
    foreign_media_t media;
    media.kind = foreign_media_t::kind_t::kAudioFrames;
    media.bytes = packet.payload;
    media.audioCodec = kAudioCodecG723;
    return AddMedia(media);
}

// GetTTL counts the silence from this moment.
void CClient::Heard() {
    fLastHeardMicros = NowMicros();
    fRoster.ClientHeard(*this);
}

void CClient::KeysChanged() {
    fRoster.ClientKeysChanged(*this);
}

client_sort_key_t CClient::MakeSortKey() const {
    client_sort_key_t key;
    key.foldedName = folded_name_t(FoldName(GetUserName()));
    // Host byte order makes the addresses sort numerically.
    key.address = ntohl(fAddress);
    key.codec = ClientCodecCode(this);
    key.viewers = GetViewerValue();
    key.joinedSeconds = fJoinedSeconds;
    key.version = GetVersionString();
    key.filtered = ChatIsFiltered();
    return key;
}

// Even an outdated record counts as hearing from the participant.
bool CClient::OCIsOld(const opencontinue_t& record) {
    Heard();
    return record.version < fRecord.version;
}

// The change tests are taken before fRecord is overwritten, because they compare old against new.
void CClient::SetClientDetail(const opencontinue_t& record) {
    Heard();
    const bool firstDetail = !fHasDetail;
    const bool sendModeChanged = fHasDetail && record.send_mode != fRecord.send_mode;
    const std::string oldName(GetUserName());

    fRecord = record;
    fHasDetail = true;

    // A sender's records and video fragments share one sequence: the record itself takes
    // the number after the last fragment seen.
    fVideoSeqAtRecord = fLastVideoSeq;
    // Example: if the last fragment was 41 and the record is 42, fLastVideoSeq becomes 42.
    // GetClientInfo then reports 1 expected, which is the record itself.
    if (record.header.seq_num == fLastVideoSeq + 1)
        ++fLastVideoSeq;
    fVideoLostSinceRecord = 0;

    // Names are shown as sent, except for bytes that would garble the display.
    Str255 name;
    std::memcpy(name, fRecord.name, kNameFieldSize);
    cleanupstring(name, int(kNameFieldSize));
    // The length byte is capped at kMaxNameLength, whatever the cleaned string says.
    name[0] = std::min<uint8_t>(name[0], kMaxNameLength);
    std::memcpy(fRecord.name, name, kNameFieldSize);

    if (firstDetail)
        return;  // the roster files and announces the arrival once the record is applied
    // Only a changed send mode or a changed displayed name affects the sort key.
    if (sendModeChanged || oldName != GetUserName()) {
        KeysChanged();
        NotifyChanged();
    }
}

// The roster is given the previous info. A close-video flag shuts our window for this participant
// before anyone is notified.
void CClient::SetClientInfo(const clientinfo_t& entry) {
    const bool viewingChanged = entry.viewing != fInfo.viewing;
    const bool flagsChanged = entry.flags != fInfo.flags;
    const clientinfo_t before = fInfo;
    fInfo = entry;
    if ((entry.flags & kInfoCloseVideo) && fHasVideoWindow)
        SetHasVideoWindow(false);
    if (viewingChanged || flagsChanged)
        fRoster.ClientWishesChanged(*this, before);
    if (viewingChanged)
        KeysChanged();
    if (viewingChanged || flagsChanged)
        NotifyChanged();
}

// Builds our announcement to this participant, not a copy of what they sent.
clientinfo_t CClient::GetClientInfo() const {
    clientinfo_t info;
    info.address = fAddress;
    info.flags = kInfoAlways;
    if (!ChatIsFiltered()) {
        info.flags |= kInfoChat;
        info.chat_level = kChatLevelAccepted;
    }
    if (fCloseMyVideo)
        info.flags |= kInfoCloseVideo;
    if (fContext.TypingIndicator() && fContext.IsTypingTo(*this))
        info.flags |= kInfoTyping;
    const bool askedToClose = (fInfo.flags & kInfoCloseVideo) != 0;
    // We report not viewing while our local source is the default or they asked us to close our
    // video.
    info.viewing = (fContext.LocalSourceIsDefault() || askedToClose) ? 0 : uint8_t(fViewingWish);
    info.reserved = 1;
    // Both counts wrap at 16 bits. Example: last 1000, 900 at the record and 5 lost give 100
    // expected and 95 received.
    info.video_expected = uint16_t(fLastVideoSeq - fVideoSeqAtRecord);
    info.video_received = uint16_t(info.video_expected - fVideoLostSinceRecord);
    return info;
}

// Only a change in the first line of the version text refiles and notifies.
void CClient::SetVersionData(const versiondata_t& data) {
    const std::string before = GetVersionString();
    fVersion = data;
    fHasVersion = true;
    if (before != GetVersionString()) {
        KeysChanged();
        NotifyChanged();
    }
}

std::string CClient::GetVersionString() const {
    if (!fHasVersion)
        return {};
    return std::string(fVersion.FirstLine());
}

std::string CClient::GetVersionDescription() const {
    if (!fHasVersion)
        return {};
    return std::string(fVersion.text);
}

void CClient::SetVideoCodec(uint32_t codec) {
    if (codec == fVideoCodec)
        return;
    fVideoCodec = codec;
    KeysChanged();
    NotifyChanged();
}

// Both video payload types share one identifier. The roster is called with the old pair, and only
// when either one changed.
void CClient::SetSSRC(uint8_t payloadType, uint32_t identifier) {
    const uint32_t audioBefore = fAudioSSRC;
    const uint32_t videoBefore = fVideoSSRC;
    if (payloadType == kRtpAudioPayloadType)
        fAudioSSRC = identifier;
    if (payloadType == kRtpVideoPayloadType || payloadType == kRtpVideoPayloadTypeDynamic)
        fVideoSSRC = identifier;
    if (fAudioSSRC != audioBefore || fVideoSSRC != videoBefore)
        fRoster.ClientSourcesChanged(*this, audioBefore, videoBefore);
}

// Any other payload type yields 0.
uint32_t CClient::GetSSRC(uint8_t payloadType) const {
    if (payloadType == kRtpAudioPayloadType)
        return fAudioSSRC;
    if (payloadType == kRtpVideoPayloadType || payloadType == kRtpVideoPayloadTypeDynamic)
        return fVideoSSRC;
    return 0;
}

std::string_view CClient::GetUserName() const {
    return fRecord.Name();
}

bool CClient::NameMatches(std::string_view name) const {
    return EqualNames(GetUserName(), name);
}

bool CClient::ChatIsFiltered() const {
    return fContext.IsChatFiltered(GetUserName());
}

// Milliseconds left before expiry. Example: a 30 s TTL with 12.5 s of silence gives 30000 - 12500
// = 17500. The value goes negative once the participant has expired.
int64_t CClient::GetTTL() const {
    const int64_t silentMs = (NowMicros() - fLastHeardMicros) / 1000;
    return int64_t(fContext.ClientTTLSeconds()) * 1000 - silentMs;
}

int64_t CClient::GetElapsedTime() const {
    return NowMicros() / 1'000'000 - fJoinedSeconds;
}

// Hours are not wrapped: 3725 s prints as 1:02:05 and 90000 s as 25:00:00.
std::string CClient::GetElapsedText() const {
    const int64_t seconds = GetElapsedTime();
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", long(seconds / 3600),
                  long(seconds / 60 % 60), long(seconds % 60));
    return text;
}

// The value ranges from 0 to 3: 1 for an open window, plus 2 when video is wanted.
int CClient::GetViewerValue() const {
    return (fHasVideoWindow ? 1 : 0) + (WantsVideo() ? 2 : 0);
}

// Bytes per second times 8 over 1000 gives kilobits per second. Example: 12500 B/s becomes 100.
int CClient::GetLocalRxRate() const {
    return int(fBytesRate.GetRate() * 8 / 1000);
}

// Positional aggregate initialisation, so this order must follow clientstats_t's fields.
clientstats_t CClient::GetStats() const {
    return clientstats_t{fPacketsRate.GetRate(),      fVideoLostRate.GetRate(),
                         fFramesRate.GetRate(),       fAbandonedRate.GetRate(),
                         fBytesRate.GetRate(),        fVideoBytesRate.GetRate(),
                         fDecodeFailureRate.GetRate()};
}

// The early return releases the lock through the guard. NotifyChanged runs after the lock is
// released.
void CClient::SetViewingWish(bool wish) {
    {
        // The session thread reads the wish for our announcements under the roster's lock.
        CStMutex lock(fRoster.GetLock());
        if (wish == fViewingWish)
            return;
        fViewingWish = wish;
    }
    NotifyChanged();
}

void CClient::SetHasVideoWindow(bool open) {
    if (open == fHasVideoWindow)
        return;
    fHasVideoWindow = open;
    KeysChanged();
    NotifyChanged();
}

// The picture buffers are released first. Both flags are cleared together under the lock, so the
// session thread never sees a window without the wish.
void CClient::WindowClosed() {
    // Nobody draws the picture now; the next description makes a decoder again.
    fVideo->Video().CleanFrameBuffer();
    fVideo->Video().CleanupGraphics();
    {
        // The session thread reads the wish for our announcements under the roster's lock.
        CStMutex lock(fRoster.GetLock());
        fHasVideoWindow = false;
        fViewingWish = false;
    }
    KeysChanged();
    NotifyChanged();
}

void CClient::ResetTypingIndicator() {
    if (!(fInfo.flags & kInfoTyping))
        return;
    fInfo.flags &= uint8_t(~kInfoTyping);
    NotifyChanged();
}

// The total feeds the loss rate. The per-record count lowers video_received in GetClientInfo and
// is reset by each new record.
void CClient::CountVideoLost(int lost) {
    fVideoLostTotal += lost;
    fVideoLostSinceRecord += lost;
}

void CClient::CountFrameDecoded(int bytes) {
    fVideoBytes += bytes;
    ++fFramesDecoded;
}

// Stores cumulative totals only. The per-address counts come from the roster's table, and
// SampleRates turns them into rates.
void CClient::DoSpendTime() {
    const CAddressCounts::counts_t received = fRoster.ReceivedCounts(fAddress);
    fBytesRate.SetValue(int32_t(received.bytes));
    fPacketsRate.SetValue(int32_t(received.packets));
    fVideoBytesRate.SetValue(fVideoBytes);
    fVideoLostRate.SetValue(fVideoLostTotal);
    fFramesRate.SetValue(fFramesDecoded);
    fAbandonedRate.SetValue(fFramesAbandoned);
    fDecodeFailureRate.SetValue(fDecodeFailures);
}

// Exponential smoothing weighted by fWeight. Example: a step of 500 over 250 ms gives 2000 per
// second. With zero elapsed time the instant value is 0, so the rate still decays.
void CClientRate::Sample(int64_t elapsedMs) {
    // Modular difference, so a counter that wraps around still gives the right step.
    const int32_t step = int32_t(uint32_t(fCurrent) - uint32_t(fLastSampled));
    const double instantaneous = elapsedMs > 0 ? double(step) * 1000.0 / double(elapsedMs) : 0.0;
    fRate = fWeight * fRate + (1 - fWeight) * instantaneous;
    fLastSampled = fCurrent;
}

void CClient::SampleRates(int64_t elapsedMs) {
    for (CClientRate* rate : {&fBytesRate, &fVideoBytesRate, &fPacketsRate, &fVideoLostRate,
                              &fFramesRate, &fAbandonedRate, &fDecodeFailureRate})
        rate->Sample(elapsedMs);
}

// Before arrival, changes stay silent, and the roster announces the client itself.
void CClient::NotifyChanged() {
    if (fArrived)
        fRoster.ClientChanged(*this);
}
