// The sponsor configuration as fetched from the web: parsed lines must be whole, and banner
// names that pass the check must stay inside the cache.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "directory/SponsorConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const sponsor_line_t& line : ParseSponsorConfig(text)) {
        if (line.value.empty() || line.value.size() > 1023)
            std::abort();
        if (IsSafeBannerName(line.value) &&
            (line.value.find('/') != std::string::npos || line.value[0] == '.'))
            std::abort();
    }
    return 0;
}
