/*
 * Feeds a paced video source into a session. Start checks the settings and builds the source over
 * the picture tools, opening it at the chosen size and codec with normal quality. It loads a still
 * file unless the pattern is wanted, turns compression on, and runs the source at the frame rate.
 * It then tells the session the picture size and wire code and switches it to video send mode. The
 * source calls back through the host methods to ask whether anyone watches and whether the
 * session's frame queue is full, and to hand over each compressed frame. Until the source exists,
 * the accessors report empty counters, a zero rate, not frozen and stopped.
 */
#include "cli/CCliVideoSender.h"

#include "participants/CClientList.h"
#include "session/OpenContinue.h"
#include "session/engine/CConnection.h"
#include "video/CPacedSource.h"
#include "video/CodecCodes.h"
#include "video/CodecSettings.h"
#include "video/pictures/CQtPictureTools.h"

namespace {

// The quality menu's "normal" item.
constexpr int kQualityItem = 3;

}  // namespace

CCliVideoSender::CCliVideoSender(CConnection& session, settings_t settings)
    : fSession(session), fSettings(std::move(settings)) {}

CCliVideoSender::~CCliVideoSender() {
    // Cleanup runs only when Start got as far as creating the source, including a Start that
    // failed after that point.
    if (fSource)
        fSource->Cleanup();
}

uint32_t CCliVideoSender::GetWireCode() const {
    return codec2fourcc(fSettings.codecType);
}

std::string CCliVideoSender::Start() {
    if (fSettings.width <= 0 || fSettings.height <= 0 || fSettings.fps <= 0)
        return "no video size or frame rate";
    fSource = CRefHolder<CPacedSource>::Adopt(new CPacedSource(*this, QtPictureTools()));
    // Quality comes from the menu mapping for the "normal" item, the same mapping a menu choice
    // would use.
    const int quality = Menu2Quality(kQualityItem);
    if (fSource->Initialise(MakeRect(0, 0, fSettings.height, fSettings.width), 1.0,
                            fSettings.codecType, quality) != 0)
        return "no memory for the picture";
    // Any source other than "pattern" is a file name, and the source then repeats that still
    // picture.
    if (fSettings.source != "pattern" && !fSource->SetStillFile(fSettings.source))
        return "cannot read the picture file " + fSettings.source;
    fSource->CompressionControl(true);
    if (!fSource->IsCompressing())
        return "the video encoder does not start";
    fSource->SetFrameRate(fSettings.fps);
    fSource->Start();

    // Size and codec go into our records, and CodecChange and the send mode make the session carry
    // video from then on.
    fSession.SetVideoDescription(uint16_t(fSettings.height), uint16_t(fSettings.width),
                                 GetWireCode());
    fSession.CodecChange();
    fSession.SetSendMode(kSendModeVideo);
    return {};
}

void CCliVideoSender::Freeze(bool freeze) {
    if (fSource)
        fSource->FreezeVideo(freeze);
}

void CCliVideoSender::SetStopped(bool stopped) {
    // Passing false restarts the source even when it is already running.
    if (fSource && stopped)
        fSource->Stop();
    else if (fSource)
        fSource->Start();
}

const CCliVideoSender::counters_t& CCliVideoSender::GetCounters() const {
    return fSource ? fSource->GetCounters() : fNoCounters;
}

double CCliVideoSender::GetMeasuredRate() const {
    return fSource ? fSource->GetFrameRate() : 0.0;
}

bool CCliVideoSender::IsFrozen() const {
    return fSource && fSource->IsFrozenVid();
}

bool CCliVideoSender::IsStopped() const {
    return !fSource || fSource->IsStopped();
}

// A viewer count above zero lets the source send; otherwise frames are counted as unwatched rather
// than sent.
bool CCliVideoSender::HasViewers() {
    return fSession.Roster().CountViewers() > 0;
}

bool CCliVideoSender::FrameQueueIsFull() {
    return fSession.FrameQueueIsFull();
}

int CCliVideoSender::SendFrame(const uint8_t* data, uint32_t size, bool key) {
    return fSession.SendFrame(data, size, key);
}
