#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "video/CAvEncoder.h"
#include "video/CFrameStamper.h"
#include "video/CImageCompression.h"

// The session compressor: H.263 ('h263'; H.263+ where baseline H.263 has no such picture
// size), H.264 ('avc1', through libx264, framed as parameter and data blocks) and any other
// codec libavcodec can encode. Every frame is marked as a key frame; stamps run on a 90 kHz
// clock in 3003-unit slots.
class CImageCompressionQT7 : public CImageCompression {
public:
    static constexpr int kKeyFrameInterval = 30;
    static constexpr int kParameterBlockEvery = 10;  // frames
    static constexpr uint32_t kParameterBlockTicks = 5;

    explicit CImageCompressionQT7(uint32_t codecType) : fCodecType(codecType) {}
    ~CImageCompressionQT7() override;

    int Initialise(IFrameSender* window, CGWorld* image, int quality) override;
    int Begin() override;
    int Compress(CompressedFrame& frame) override;
    int End() override;
    int ApplySettings(const CodecSettings* settings) override;
    // Takes the codec the user picks; the rest of the block is the caller's to keep.
    int DoCodecSettings(uint32_t& codecType, int quality,
                        std::optional<CodecSettings>& settings) override;
    uint32_t GetCodecType() const override { return fCodecType; }
    std::string GetDescription() const override;

    int GetSessionQuality() const { return fSessionQuality; }
    bool IsRunning() const { return fRunning; }
    const CFrameStamper::Stamp& GetLastStamp() const { return fLastStamp; }

private:
    void Cleanup();
    bool OpenEncoder();
    void AppendEncodedFrame(const AvPacket& packet);

    uint32_t fCodecType;
    int fSessionQuality = 512;
    CAvEncoder fEncoder;
    bool fRunning = false;
    CFrameStamper fStamper;
    CFrameStamper::Stamp fLastStamp;
    uint32_t fFrameCounter = 0;
    std::optional<uint32_t> fLastBlockTick;      // when the parameter block last went
    std::vector<uint8_t> fDecoderConfiguration;  // 'avcC' record
    std::vector<uint8_t> fOutput;
};

// True for the picture sizes baseline H.263 can code.
bool IsStandardH263Size(int width, int height);
