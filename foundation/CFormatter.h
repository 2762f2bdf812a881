#pragma once

#include <cstdarg>
#include <cstddef>

#include "foundation/CArray.h"
#include "foundation/TextUtils.h"

// printf-style text into a growing buffer: formats once into the buffer as it is, and again
// after growing it when the text did not fit.
class CFormatter : public CArray {
public:
    CFormatter();
    // Starts with a 256-byte buffer.
    explicit CFormatter(const char* format, ...) __attribute__((format(printf, 2, 3)));
    explicit CFormatter(ConstStringPtr text);

    // Return the text's length, or −1 when it could not be formatted (the text is then empty).
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int vFormat(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

    size_t Length() const;
    const char* GetText() const;  // never null

private:
    size_t fLength = 0;
};
