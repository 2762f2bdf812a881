#pragma once

#include <vector>

#include "video/CAvEncoder.h"
#include "video/CImageCompression.h"

// The Motion JPEG compressor: every frame a 4:2:2 JPEG picture with studio-range samples, so
// the receiving library decoder takes its direct conversion path and its colours come back. Its
// quality comes from the settings (spatial quality), not from the quality menu.
class CImageCompressionQT : public CImageCompression {
public:
    CImageCompressionQT();
    ~CImageCompressionQT() override;

    int Begin() override;
    int Compress(CompressedFrame& frame) override;
    int End() override;
    // Motion JPEG blocks only: another codec's block would label JPEG pictures as that codec.
    int ApplySettings(const CodecSettings* settings) override;
    // Starts from its own settings (a preset when the caller has no block). A confirmed
    // Motion JPEG block is applied; for another codec the block and the type go back to the
    // caller, who makes the compressor for it, and this one stays as it was.
    int DoCodecSettings(uint32_t& codecType, int quality,
                        std::optional<CodecSettings>& settings) override;
    uint32_t GetCodecType() const override;
    std::string GetDescription() const override;

    const CodecSettings& GetSettings() const { return fSettings; }

private:
    CodecSettings fSettings;
    CAvEncoder fEncoder;
    bool fStarted = false;
    int64_t fFrameCount = 0;
    std::vector<uint8_t> fOutput;
};
