// Wave files given to the headless client: parsing stays inside the bytes and never makes
// more samples than the data could hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/CWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wave_t wave;
    if (ParseWave(data, size, &wave) != 0)
        return 0;
    if (wave.channels <= 0 || wave.sampleRate <= 0 || wave.samples.size() * 2 > size)
        std::abort();
    return 0;
}
