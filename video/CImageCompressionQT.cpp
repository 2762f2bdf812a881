/*
 * Motion JPEG compressor on CAvEncoder. Begin opens an mjpeg encoder sized to the picture at the
 * settings' spatial quality. Compress encodes the picture with a presentation stamp that rises
 * 3003 per frame and gathers the packets into fOutput. ApplySettings reopens the encoder when a
 * sequence is running.
 */
#include "video/CImageCompressionQT.h"

#include "video/CGWorld.h"
#include "video/CodecCodes.h"
#include "video/ICodecSettingsRunner.h"

CImageCompressionQT::CImageCompressionQT() : fSettings(*GetCodecDefaultSettings(codec::kMjpa)) {}

CImageCompressionQT::~CImageCompressionQT() {
    End();
}

int CImageCompressionQT::Begin() {
    // Closing first lets Begin reopen a running encoder, which ApplySettings relies on.
    End();
    if (!fImage || !fImage->Initialised())
        return -1;
    AvEncoderSettings settings;
    settings.encoderName = "mjpeg";
    settings.width = fImage->Width();
    settings.height = fImage->Height();
    // Studio-range samples, as the receiving conversion expects; JPEG readers elsewhere take
    // them as full range, which the encoder therefore calls unofficial.
    settings.pixelFormat = AV_PIX_FMT_YUV422P;
    settings.fullRange = false;
    settings.qscale = QualityToQscale(fSettings.spatialQuality);
    settings.options["huffman"] = "default";
    settings.options["strict"] = "unofficial";
    if (!fEncoder.Open(settings))
        return -1;
    fStarted = true;
    // Restarting the count makes the next frame's stamp 3003 again.
    fFrameCount = 0;
    return 0;
}

int CImageCompressionQT::Compress(CompressedFrame& frame) {
    frame = CompressedFrame{};
    // Clearing here is what ends the validity of the previous frame's data pointer.
    fOutput.clear();
    if (!fStarted || !fImage)
        return -1;
    std::vector<AvPacket> packets;
    const int64_t pts = ++fFrameCount * 3003;
    if (fEncoder.Encode(*fImage, pts, 3003, packets) != 0)
        return -1;
    for (const AvPacket& packet : packets) {
        fOutput.insert(fOutput.end(), packet.data.begin(), packet.data.end());
        // The frame is a key frame when any packet is; with no packets its length is 0 and
        // CompressAndSend sends nothing.
        frame.key = frame.key || packet.key;
    }
    frame.data = fOutput.data();
    frame.length = uint32_t(fOutput.size());
    return 0;
}

int CImageCompressionQT::End() {
    fEncoder.Close();
    fStarted = false;
    return 0;
}

int CImageCompressionQT::ApplySettings(const CodecSettings* settings) {
    if (!settings || settings->codecType != codec::kMjpa)
        return -1;
    fSettings = *settings;
    // A running sequence takes the new quality at once.
    if (fStarted)
        return Begin();
    return 0;
}

int CImageCompressionQT::DoCodecSettings(uint32_t& codecType, int quality,
                                         std::optional<CodecSettings>& settings) {
    if (!fSettingsRunner)
        return -1;
    // When the caller has a block, the dialog still starts from this compressor's own settings.
    const CodecSettings start = settings ? fSettings : PresetCodecSettings(codecType, quality);
    const std::optional<CodecSettings> confirmed = fSettingsRunner->RunCodecSettings(start);
    if (!confirmed)
        return kCodecSettingsCancelled;
    settings = confirmed;
    codecType = confirmed->codecType;
    // Another codec's block goes back to the caller unapplied, and 0 reports the confirmation.
    if (codecType != codec::kMjpa)
        return 0;
    return ApplySettings(&*settings);
}

uint32_t CImageCompressionQT::GetCodecType() const {
    return fSettings.codecType;
}

std::string CImageCompressionQT::GetDescription() const {
    return "Motion JPEG";
}
