// Outside input of the directory: import lines and fetched web lists, and stored values of
// reflectors.db. The first byte picks the reader, the rest is its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "directory/ReflectorRecord.h"
#include "directory/ReflectorText.h"

namespace {

void CheckTerminated(const reflector_t& record) {
    if (std::memchr(record.name, 0, sizeof(record.name)) == nullptr ||
        std::memchr(record.address, 0, sizeof(record.address)) == nullptr)
        std::abort();
}

void ParseLine(std::string_view line) {
    reflector_t record;
    if (!ParseReflectorLine(line, &record))
        return;
    CheckTerminated(record);
    // What was read writes back to a line that reads the same (a text cut at a NUL byte to
    // nothing would drop a field).
    if (record.name[0] == '\0' || record.address[0] == '\0')
        return;
    reflector_t again;
    const std::string written = FormatReflectorLine(record);
    if (!ParseReflectorLine(written, &again) || again.conf_id != record.conf_id ||
        again.max_send != record.max_send || again.max_recv != record.max_recv)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
        case 0:
            ParseLine(std::string_view(reinterpret_cast<const char*>(input), length));
            break;
        case 1:
            ForEachWebListLine(input, length, [](std::string_view line) {
                if (line.empty() || line.size() > kReflectorLineMax)
                    std::abort();
                ParseLine(line);
            });
            break;
        default: {
            reflector_t record;
            ReadStoredReflector(input, length, &record);
            CheckTerminated(record);
            break;
        }
    }
    return 0;
}
