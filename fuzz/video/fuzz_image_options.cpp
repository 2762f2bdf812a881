// A stored still-picture choice or background colour, any bytes: it is read or refused, and
// what is read stays within its fields and writes back to a block that reads the same.
#include <cstdint>
#include <cstdlib>

#include "video/ImageOptionsBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace iob = image_options_block;
    if (const auto options = iob::Decode(data, size)) {
        if (options->file.size() >= iob::kPathField || options->folder.size() >= iob::kPathField)
            abort();
        if (options->slideSeconds < iob::kFewestSeconds ||
            options->slideSeconds > iob::kMostSeconds)
            abort();
        const auto block = iob::Encode(*options);
        const auto again = iob::Decode(block.data(), block.size());
        if (!again || again->file != options->file || again->folder != options->folder ||
            again->selector != options->selector || again->slideSeconds != options->slideSeconds)
            abort();
    }
    iob::DecodeColour(data, size);
    return 0;
}
