// Version files of any content: the number read is their leading digits, never more than
// the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/CVersionCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t number = CVersionCheck::ParseVersionNumber(data, size);
    if (size == 0 || data[0] < '0' || data[0] > '9') {
        if (number != 0)
            abort();
    }
    return 0;
}
