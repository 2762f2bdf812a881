// Received audio datagrams: parsing must never read outside the bytes received, and a parsed
// payload always lies inside the datagram's own length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/CAudioDatagram.h"
#include "audio/g711.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio_datagram_t parsed{};
    if (ParseAudioDatagram(data, size, &parsed) != 0)
        return 0;
    const size_t length = size_t(data[24]) << 8 | data[25];
    const uint8_t* end = data + length;
    if (length > size || parsed.payload.data() < data + 34 ||
        parsed.payload.data() + parsed.payload.size() != end || parsed.codec > 31)
        std::abort();
    // Decode the payload as the participant's decoder would.
    int32_t sum = 0;
    for (uint8_t code : parsed.payload)
        sum += (parsed.codec == 8) ? alaw2linear(code) : ulaw2linear(code);
    volatile int32_t sink = sum;
    (void)sink;
    return 0;
}
