// A stored compressor settings block, any bytes: it is read or refused, what is read stays
// within the limits, and it writes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "video/CodecSettingsBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace csb = codec_settings_block;
    const auto settings = csb::Decode(data, size);
    if (!settings)
        return 0;
    if (settings->spatialQuality > csb::kMostQuality || settings->frameRate > csb::kMostFrameRate)
        abort();
    const auto block = csb::Encode(*settings);
    if (block.size() != size || std::memcmp(block.data(), data, size) != 0)
        abort();
    return 0;
}
