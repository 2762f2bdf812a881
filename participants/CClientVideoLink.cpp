/*
 * Connects one participant record to its CClientVideo. Datagrams and whole frames enter through
 * AddVideo and AddFrame, the video state calls back through the private IClientVideoHost methods,
 * and the link passes what changed on to the record and to the frame observer. Each add copies the
 * video's counters before the data goes in, and PassCounters reports only the difference
 * afterwards. fArrivingKey is set before the data reaches the video state, so a redraw that the
 * data triggers records that flag in fLastKey.
 */
#include "participants/CClientVideoLink.h"

#include "participants/CClient.h"
#include "participants/IVideoFrameObserver.h"
#include "video/CGWorld.h"
#include "video/ColorPacket.h"

CClientVideoLink::CClientVideoLink(CClient& client, IVideoDecoderFactory& factory)
    : fClient(client),
      fVideo(std::make_unique<CClientVideo>(static_cast<IClientVideoHost&>(*this), factory)) {}

CClientVideoLink::~CClientVideoLink() {
    // The video state calls back into this object while it releases its decoder.
    fVideo.reset();
}

void CClientVideoLink::AddVideo(const uint8_t* datagram, size_t size) {
    const ClientVideoCounters before = fVideo->GetCounters();
    // The last fragment completes a frame, and every fragment carries the frame's flags.
    colorpacket_t packet;
    // A datagram that fails to parse counts as not a key frame.
    fArrivingKey = ParseColorPacket(datagram, size, packet) &&
                   (packet.frame_flags & colorpacket::kKeyFrame) != 0;
    fVideo->AddVideo(datagram, size);
    fClient.NoteVideoSequence(fVideo->GetLastVideoSequence());
    PassCounters(before);
}

void CClientVideoLink::AddFrame(std::span<const uint8_t> frame, uint32_t lostDatagrams,
                                uint32_t droppedFrames) {
    const ClientVideoCounters before = fVideo->GetCounters();
    fVideo->CountLoss(lostDatagrams, droppedFrames);
    // Such frames carry no key flag; each is taken as a whole picture.
    fArrivingKey = true;
    if (!frame.empty())
        fVideo->DoVideo(frame.data(), frame.size());
    PassCounters(before);
}

void CClientVideoLink::SetColorData(const uint8_t* block, size_t length) {
    fVideo->SetColorData(block, length);
}

// The counters are unsigned, so the `!=` loops and the lost-datagram subtraction still count
// correctly across wraparound: dropped frames going from 4294967295 to 1 gives two
// CountFrameAbandoned calls. Decoded frames are reported once per add, with the byte difference,
// however many frames were decoded.
void CClientVideoLink::PassCounters(const ClientVideoCounters& before) {
    const ClientVideoCounters& now = fVideo->GetCounters();
    if (now.lostDatagrams != before.lostDatagrams)
        fClient.CountVideoLost(int(now.lostDatagrams - before.lostDatagrams));
    for (uint32_t i = before.droppedFrames; i != now.droppedFrames; ++i)
        fClient.CountFrameAbandoned();
    for (uint32_t i = before.decodeErrors; i != now.decodeErrors; ++i)
        fClient.CountDecodeFailure();
    if (now.decodedFrames != before.decodedFrames)
        fClient.CountFrameDecoded(int(now.decodedBytes - before.decodedBytes));
}

bool CClientVideoLink::WantsVideo() const {
    return fClient.GetViewingWish();
}

bool CClientVideoLink::EnsureVideoWindow() {
    // Without an observer the decoder may start anyway, and its picture is then kept only in
    // fImage.
    return !fObserver || fObserver->VideoWindowWanted(fClient);
}

void CClientVideoLink::SetWindowImage(CGWorld* image) {
    fImage = image;
    if (fObserver)
        fObserver->VideoImageChanged(fClient, image);
}

void CClientVideoLink::RedrawVideo() {
    // The key flag becomes visible through LastFrameWasKey only when a picture is redrawn.
    fLastKey = fArrivingKey;
    if (fObserver && fImage)
        fObserver->VideoFrameDecoded(fClient, *fImage);
}

void CClientVideoLink::CodecChanged() {
    fClient.SetVideoCodec(fVideo->GetDescription().codec);
}
