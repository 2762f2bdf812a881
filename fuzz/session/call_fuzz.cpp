// A datagram arriving at the listener of direct calls: is it a call, and what name does it give.
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/IncomingCall.h"
#include "session/OpenContinue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto name = ParseIncomingCall(std::span<const uint8_t>(data, size));
    if (name && (size < kOpenContinueFixedSize || name->size() > kMaxNameLength))
        __builtin_trap();
    return 0;
}
