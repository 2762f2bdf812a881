// Participant names arrive from the network as length-prefixed bytes: the text helpers that
// clean, convert and combine them must stay within their 255-character buffers whatever the
// bytes. The first input byte is the limit, the rest the name.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/CFormatter.h"
#include "foundation/CHashTable.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int limit = data[0];
    const size_t length = size - 1 > 255 ? 255 : size - 1;
    Str255 name;
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, data + 1, length);

    for (uint32_t language : {kLanguageEnglish, kLanguageJapanese}) {
        Str255 cleaned;
        pstrcpy(cleaned, name);
        cleanupstring(cleaned, limit, language);
        if (cleaned[0] > length + 1)
            std::abort();
    }

    char text[256];
    ptocstr(text, name);
    Str255 back;
    ctopstr(back, text);
    if (back[0] > name[0])
        std::abort();
    char copy[256];
    std::memcpy(copy, text, sizeof copy);
    if (CompareStrings(0, trim(text), trim(copy)) != 0)
        std::abort();

    Str255 doubled;
    pstrcpy(doubled, name);
    pstrcat(doubled, name);
    if (doubled[0] < name[0])
        std::abort();

    CFormatter formatter(name);
    if (formatter.Length() > length)
        std::abort();

    CHashTable table;
    table.Enter(data, size, data, size);
    if (!table.Exist(data, size))
        std::abort();
    return 0;
}
