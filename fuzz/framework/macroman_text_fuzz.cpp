// Texts from the wire (Mac Roman bytes) and typed texts (UTF-8 or Qt strings) crossing the
// display boundary: nothing may crash, and wire bytes must come back unchanged.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/MacRoman.h"
#include "framework/MacRomanText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As wire bytes: both paths to Unicode agree, and both come back to the same bytes.
    const std::string utf8 = MacRomanToUtf8(bytes);
    const QString shown = MacRomanToQString(bytes);
    if (shown != QString::fromUtf8(utf8.data(), qsizetype(utf8.size())))
        std::abort();
    if (Utf8ToMacRoman(utf8) != bytes || QStringToMacRoman(shown) != bytes)
        std::abort();

    // As typed UTF-8 of any quality: one byte out at most per byte in.
    const std::string macRoman = Utf8ToMacRoman(bytes);
    if (macRoman.size() > size)
        std::abort();
    const QString typed = QString::fromUtf8(bytes.data(), qsizetype(size));
    QStringToMacRoman(typed);

    unsigned char pstring[256];
    QStringToPString(typed, pstring);
    if (PStringToQString(pstring).size() > 255)
        std::abort();
    return 0;
}
