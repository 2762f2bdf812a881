/*
 * Session compressor over CAvEncoder and libavcodec. Begin clears all state and has OpenEncoder
 * choose the encoder, picture size and quality for the codec type, collecting the 'avcC' record
 * for H.264. Compress takes a stamp from CFrameStamper, encodes the picture and lets
 * AppendEncodedFrame pack each packet into fOutput. Packets go in raw for most codecs and as
 * tagged parameter and data blocks for H.264. Cleanup is the shared reset for End, ApplySettings,
 * failed starts and destruction.
 */
#include "video/CImageCompressionQT7.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/bswap.h>
}

#include "foundation/CClock.h"
#include "video/AvcFraming.h"
#include "video/CGWorld.h"
#include "video/CodecCodes.h"
#include "video/ICodecSettingsRunner.h"

bool IsStandardH263Size(int width, int height) {
    static constexpr int kSizes[][2] = {
        {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    for (const auto& size : kSizes) {
        if (size[0] == width && size[1] == height)
            return true;
    }
    return false;
}

namespace {

int RoundUp(int value, int multiple) {
    // Rounds up to the next multiple: 70 with 4 gives 72, and 72 stays 72.
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

CImageCompressionQT7::~CImageCompressionQT7() {
    Cleanup();
}

int CImageCompressionQT7::Initialise(IFrameSender* window, CGWorld* image, int quality) {
    // Kept for OpenEncoder, which maps it to qscale or crf.
    fSessionQuality = quality;
    return CImageCompression::Initialise(window, image, quality);
}

void CImageCompressionQT7::Cleanup() {
    fEncoder.Close();
    fOutput.clear();
    fDecoderConfiguration.clear();
    fRunning = false;
    // Resetting the stamper makes the first frame after a restart stamp 3003 again.
    fStamper.Reset();
    fLastStamp = {};
    fFrameCounter = 0;
    fLastBlockTick.reset();
}

bool CImageCompressionQT7::OpenEncoder() {
    const int width = fImage->Width();
    const int height = fImage->Height();
    AvEncoderSettings settings;
    settings.gopSize = kKeyFrameInterval;
    settings.pixelFormat = AV_PIX_FMT_YUV420P;
    if (fCodecType == codec::kH263) {
        // Baseline H.263 only knows five picture sizes; H.263+ codes any multiple of 4.
        const bool standard = IsStandardH263Size(width, height);
        settings.encoderName = standard ? "h263" : "h263p";
        // A 130 × 98 picture is not standard, so H.263+ codes it at 132 × 100.
        settings.width = standard ? width : RoundUp(width, 4);
        settings.height = standard ? height : RoundUp(height, 4);
        settings.qscale = QualityToQscale(uint32_t(fSessionQuality));
    } else if (fCodecType == codec::kAvc1) {
        settings.encoderName = "libx264";
        settings.width = RoundUp(width, 2);
        settings.height = RoundUp(height, 2);
        settings.globalHeader = true;
        settings.options["preset"] = "veryfast";
        settings.options["tune"] = "zerolatency";
        settings.options["crf"] = std::to_string(QualityToCrf(uint32_t(fSessionQuality)));
    } else {
        // av_bswap32 reverses the type's byte order before it is looked up in libavformat's MOV
        // video tag table; a type with no encoder fails here.
        const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(), nullptr};
        const AVCodec* encoder =
            avcodec_find_encoder(av_codec_get_id(tables, av_bswap32(fCodecType)));
        if (!encoder)
            return false;
        settings.encoderName = encoder->name;
        settings.width = RoundUp(width, 2);
        settings.height = RoundUp(height, 2);
        // The encoder's first listed pixel format replaces YUV 4:2:0 when it lists any.
        if (encoder->pix_fmts)
            settings.pixelFormat = encoder->pix_fmts[0];
        settings.qscale = QualityToQscale(uint32_t(fSessionQuality));
    }
    if (!fEncoder.Open(settings))
        return false;
    if (fCodecType == codec::kAvc1) {
        const std::vector<uint8_t> headers = fEncoder.GetExtradata();
        // The global header becomes the 'avcC' record sent in parameter blocks; H.264 cannot start
        // without one.
        fDecoderConfiguration = BuildAvcDecoderConfiguration(headers.data(), headers.size());
        if (fDecoderConfiguration.empty())
            return false;
    }
    return true;
}

int CImageCompressionQT7::Begin() {
    Cleanup();
    if (!fImage || !fImage->Initialised())
        return -1;
    if (!OpenEncoder()) {
        // Clearing again leaves a failed start stopped, with no half-open encoder.
        Cleanup();
        return -1;
    }
    fRunning = true;
    return 0;
}

void CImageCompressionQT7::AppendEncodedFrame(const AvPacket& packet) {
    ++fFrameCounter;
    if (fCodecType != codec::kAvc1) {
        fOutput.insert(fOutput.end(), packet.data.begin(), packet.data.end());
        return;
    }
    // Every tenth frame, and whenever more than 5 ticks have passed since the block last went:
    // a viewer who joins mid-stream waits about a tenth of a second for it at any frame rate,
    // and the first frame (and the first after a pause) always has it.
    const uint32_t now = TickCount();
    // The counter counts packets, not Compress calls, and the tick difference is unsigned, so it
    // stays right when the tick counter wraps.
    const bool due = fFrameCounter % kParameterBlockEvery == 0 || !fLastBlockTick ||
                     now - *fLastBlockTick > kParameterBlockTicks;
    if (due)
        fLastBlockTick = now;
    if (due)
        AppendTaggedBlock(fOutput, codec::kAvcC, fDecoderConfiguration.data(),
                          fDecoderConfiguration.size());
    // The encoder's start-code separated units are rewritten with length prefixes before going
    // into the data block.
    const std::vector<uint8_t> units =
        AnnexBToLengthPrefixed(packet.data.data(), packet.data.size());
    AppendTaggedBlock(fOutput, codec::kAvc1, units.data(), units.size());
}

int CImageCompressionQT7::Compress(CompressedFrame& frame) {
    frame = CompressedFrame{};
    fOutput.clear();
    if (!fRunning || !fImage)
        return -1;
    // The stamp is taken before encoding, so a failed encode still uses up its slot.
    fLastStamp = fStamper.Next();
    std::vector<AvPacket> packets;
    if (fEncoder.Encode(*fImage, fLastStamp.time, fLastStamp.duration, packets) != 0)
        return -1;
    for (const AvPacket& packet : packets)
        AppendEncodedFrame(packet);
    frame.data = fOutput.data();
    frame.length = uint32_t(fOutput.size());
    // Every frame is reported as key, whatever the encoder marked.
    frame.key = true;
    return 0;
}

int CImageCompressionQT7::End() {
    Cleanup();
    return 0;
}

int CImageCompressionQT7::ApplySettings(const CodecSettings* /*settings*/) {
    // The block itself is ignored; a running session is reopened so OpenEncoder picks up the
    // current codec type and quality.
    const bool wasRunning = fRunning;
    Cleanup();
    if (wasRunning)
        Begin();
    return 0;
}

int CImageCompressionQT7::DoCodecSettings(uint32_t& codecType, int quality,
                                          std::optional<CodecSettings>& settings) {
    if (!fSettingsRunner)
        return -1;
    // Unlike the Motion JPEG compressor, this dialog starts from the caller's block when there is
    // one.
    const CodecSettings start = settings ? *settings : PresetCodecSettings(codecType, quality);
    const std::optional<CodecSettings> confirmed = fSettingsRunner->RunCodecSettings(start);
    if (!confirmed)
        return kCodecSettingsCancelled;
    settings = confirmed;
    // The confirmed codec is adopted whatever it is, and ApplySettings then restarts a running
    // encoder with it.
    fCodecType = confirmed->codecType;
    codecType = fCodecType;
    return ApplySettings(&*settings);
}

std::string CImageCompressionQT7::GetDescription() const {
    if (fCodecType == codec::kH263)
        return "H.263";
    if (fCodecType == codec::kAvc1)
        return "H.264";
    return fEncoder.GetLongName();
}
