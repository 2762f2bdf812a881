#include "cli/CCliVideoSender.h"

#include "session/OpenContinue.h"
#include "session/engine/CConnection.h"
#include "video/CGWorld.h"
#include "video/CodecCodes.h"
#include "video/CodecSettings.h"
#include "video/PictureFile.h"

namespace {

// The quality menu's "normal" item.
constexpr int kQualityItem = 3;

}  // namespace

CCliVideoSender::CCliVideoSender(CConnection& session, settings_t settings)
    : fSession(session), fSettings(std::move(settings)) {}

CCliVideoSender::~CCliVideoSender() {
    if (fCompressor) {
        fCompressor->End();
        fCompressor->Close();
    }
}

uint32_t CCliVideoSender::GetWireCode() const {
    return codec2fourcc(fSettings.codecType);
}

std::string CCliVideoSender::Start() {
    if (fSettings.width <= 0 || fSettings.height <= 0 || fSettings.fps <= 0)
        return "no video size or frame rate";
    fImage =
        CRefHolder<CGWorld>::Adopt(new CGWorld(MakeRect(0, 0, fSettings.height, fSettings.width)));
    if (!fImage->Initialised())
        return "no memory for the picture";
    fPattern = fSettings.source == "pattern";
    if (fPattern)
        DrawTestPattern(*fImage, 0);
    else if (!LoadPictureFile(fSettings.source, *fImage))
        return "cannot read the picture file " + fSettings.source;

    fCompressor = CreateImageCompression(fSettings.codecType);
    fCompressor->Initialise(this, fImage.Get(), Menu2Quality(kQualityItem));
    if (fCompressor->Begin() != 0)
        return "the video encoder does not start";

    fSession.SetVideoDescription(uint16_t(fSettings.height), uint16_t(fSettings.width),
                                 GetWireCode());
    fSession.CodecChange();
    fSession.SetSendMode(kSendModeVideo);
    return {};
}

void CCliVideoSender::SendDueFrame(int64_t nowMs) {
    if (!fCompressor || nowMs < fNextFrameMs)
        return;
    // Frames are only encoded when they can leave at once.
    if (fSession.FrameQueueIsFull()) {
        ++fCounters.skipped;
        return;
    }
    const int64_t period = 1000 / fSettings.fps;
    fNextFrameMs =
        fNextFrameMs == 0 || nowMs - fNextFrameMs > period ? nowMs + period : fNextFrameMs + period;
    if (fPattern)
        DrawTestPattern(*fImage, fFrameIndex);
    ++fFrameIndex;
    const int answered = fCounters.sent + fCounters.unwatched + fCounters.skipped;
    // A nonzero result without an answer from the session is the compressor's failure.
    if (fCompressor->CompressAndSend() != 0 &&
        answered == fCounters.sent + fCounters.unwatched + fCounters.skipped)
        ++fCounters.failed;
}

int CCliVideoSender::SendFrame(const uint8_t* data, uint32_t size, bool key) {
    const int result = fSession.SendFrame(data, size, key);
    if (result == 0)
        ++fCounters.sent;
    else if (result == 1)
        ++fCounters.unwatched;
    else
        ++fCounters.skipped;
    return result;
}
