/*
 * Formats printf-style text into the inherited CArray buffer, starting from its current size and
 * growing to the length vsnprintf reports. fLength holds the last result under the recursive lock,
 * which Resize also takes.
 */
#include "foundation/CFormatter.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kInitialSize = 256;
// Doubling stops here when the C library reports no length at all.
constexpr size_t kLargestBuffer = size_t(64) << 20;
}  // namespace

CFormatter::CFormatter() = default;

CFormatter::CFormatter(const char* format, ...) {
    Resize(kInitialSize);
    va_list arguments;
    va_start(arguments, format);
    vFormat(format, arguments);
    va_end(arguments);
}

CFormatter::CFormatter(ConstStringPtr text) {
    // The first byte is read as the text's length and the bytes after it as its characters.
    const size_t length = text ? text[0] : 0;
    char* buffer = static_cast<char*>(Resize(length + 1));
    if (!buffer)
        return;
    if (length > 0)
        std::memcpy(buffer, text + 1, length);
    buffer[length] = '\0';
    fLength = length;
}

int CFormatter::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vFormat(format, arguments);
    va_end(arguments);
    return length;
}

int CFormatter::vFormat(const char* format, va_list arguments) {
    CStMutex lock(fLock);
    fLength = 0;
    if (!format)
        format = "";
    // A 256-byte buffer and a 300-character result make vsnprintf return 300, so size becomes 301
    // and the second pass fits.
    size_t size = GetArraySize() > 0 ? GetArraySize() : 1;
    for (;;) {
        char* buffer = static_cast<char*>(Resize(size));
        if (!buffer)
            return -1;
        va_list attempt;
        // Each pass needs its own copy of the arguments because vsnprintf consumes the list it is
        // given.
        va_copy(attempt, arguments);
        const int length = std::vsnprintf(buffer, size, format, attempt);
        va_end(attempt);
        if (length >= 0 && size_t(length) < size) {
            fLength = size_t(length);
            return length;
        }
        if (length < 0) {
            // No length reported: double and try again, within reason.
            if (size >= kLargestBuffer) {
                buffer[0] = '\0';
                return -1;
            }
            // From a 1-byte start, 26 doublings reach the 64 MiB cap.
            size *= 2;
        } else {
            size = size_t(length) + 1;
        }
    }
}

size_t CFormatter::Length() const {
    CStMutex lock(fLock);
    return fLength;
}

const char* CFormatter::GetText() const {
    const char* text = static_cast<const char*>(GetArrayPtr());
    return text ? text : "";
}
