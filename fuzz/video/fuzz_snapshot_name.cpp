// Another participant's name, any bytes, made into a snapshot's file name: whatever comes in,
// the name stays one plain entry of the Pictures folder that fits the file system's limit.
#include <limits.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "video/Snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Names travel as length-prefixed strings: 255 bytes at most.
    if (size > 255)
        size = 255;
    const std::string name =
        make_file_name(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string longest = name + " 9999.jpg";
    if (name.empty() || name[0] == '.' || longest.size() > NAME_MAX)
        abort();
    for (const char c : name) {
        if (c == '/' || uint8_t(c) < 0x20 || c == 0x7F)
            abort();
    }
    return 0;
}
