/*
 * Every stored maximum is clamped under the lock, so a preference of 9000 becomes 1472 and one of
 * 0 becomes 400.
 */
#include "session/CMaxPacketLength.h"

#include <algorithm>

int ClampPacketLength(int length) {
    return std::clamp(length, kMinPacketLength, kMaxPacketLength);
}

int CMaxPacketLength::GetMaxPacketLength() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fLength;
}

void CMaxPacketLength::SetMaxPacketLength(int length) {
    std::lock_guard<std::mutex> lock(fLock);
    fLength = ClampPacketLength(length);
}
