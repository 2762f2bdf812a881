#include "session/IncomingCall.h"

#include <algorithm>

#include "session/KorvanaHeader.h"
#include "session/OpenContinue.h"
#include "session/WireBytes.h"

std::optional<std::string> ParseIncomingCall(std::span<const uint8_t> datagram) {
    if (datagram.size() < kOpenContinueFixedSize)
        return std::nullopt;
    const std::optional<korvana_hdr_t> header = DecodeHeader(datagram);
    if (!header || header->length < kOpenContinueFixedSize || header->length > datagram.size())
        return std::nullopt;
    if (header->message != kMessageOpenContinue || DataTypeOf(*header) != kDataTypeOpenContinue)
        return std::nullopt;
    if (wire::GetU16(datagram.data() + kOCEntryCount) != 0)
        return std::nullopt;  // a client already in a conference, not a call
    // The name field holds at most 19 characters, whatever its length byte claims.
    const size_t length = std::min<size_t>(datagram[kOCName], kMaxNameLength);
    return std::string(reinterpret_cast<const char*>(datagram.data()) + kOCName + 1, length);
}
