// Video datagrams and descriptions, in any order, into one participant's reassembly. The
// input is a list of records: one byte of kind, two bytes of length, then the bytes. Kind
// bit 0 set: a description block; clear: a video datagram.
#include <cstdint>
#include <cstdlib>

#include "video/CClientVideo.h"
#include "video/CFrameBuffer.h"
#include "video/CVideoCodec.h"
#include "video/ColorPacket.h"
#include "video/TamlinColorData.h"
#include "video/VideoDecoderFactory.h"

namespace {

class CFuzzDecoder : public CVideoCodec {
public:
    CFuzzDecoder() : CVideoCodec(0) {}
    int Decompress(const uint8_t* data, size_t length) override {
        // Touch every byte, so a frame handed on with a wrong length shows up.
        unsigned sum = 0;
        for (size_t i = 0; i < length; ++i)
            sum += data[i];
        return length > 0 && (sum & 0xFF) == 0xFF ? -1 : 0;
    }

protected:
    int16_t BeginSelf() override { return 0; }
};

class CFuzzFactory : public IVideoDecoderFactory {
public:
    CVideoCodec* CreateDecoder(uint32_t) override { return new CFuzzDecoder; }
};

class CFuzzHost : public IClientVideoHost {
public:
    bool WantsVideo() const override { return true; }
    bool EnsureVideoWindow() override { return true; }
    void SetWindowImage(CGWorld*) override {}
    void RedrawVideo() override {}
    void ShowCodecName(uint32_t) override {}
    void CodecChanged() override {}
};

void CheckBuffer(const CFrameBuffer* buffer) {
    if (!buffer)
        return;
    if (buffer->GetBytesAdded() > buffer->GetSize())
        std::abort();
    uint64_t covered = 0;
    for (const auto& [first, last] : buffer->GetRanges()) {
        if (last < first || last >= buffer->GetSize())
            std::abort();
        covered += uint64_t(last) - first + 1;
    }
    if (covered != buffer->GetBytesAdded())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzHost host;
    CFuzzFactory factory;
    CClientVideo video(host, factory);
    size_t i = 0;
    while (i + 3 <= size) {
        const uint8_t kind = data[i];
        const size_t length =
            std::min<size_t>(size - i - 3, size_t(data[i + 1]) << 8 | data[i + 2]);
        const uint8_t* record = data + i + 3;
        if (kind & 1) {
            video.SetColorData(record, length);
        } else {
            colorpacket_t packet;
            ParseColorPacket(record, length, packet);
            video.AddVideo(record, length);
        }
        CheckBuffer(video.GetFrameBuffer());
        i += 3 + length;
    }
    return 0;
}
