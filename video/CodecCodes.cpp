/*
 * Maps codec codes between their wire and internal forms; any code not named passes through
 * unchanged, so the two functions are not inverses.
 */
#include "video/CodecCodes.h"

uint32_t fourcc2codec(uint32_t code) {
    if (code == codec::kAVC1 || code == codec::kAvc1)
        return codec::kH264;
    if (code == codec::kVX1K || code == codec::kVx1kLower)
        return codec::kH263;
    return code;
}

uint32_t codec2fourcc(uint32_t type) {
    if (type == codec::kH263)
        return codec::kVX1K;
    if (type == codec::kMjpa)
        return codec::kMJPG;
    return type;
}
