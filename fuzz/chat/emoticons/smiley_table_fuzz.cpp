// Emoticon definition files of any content: parsed, entered into a code table, and the
// table asked about the file's own bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "chat/emoticons/CSmileyCodes.h"
#include "chat/emoticons/SmileyTableFile.h"

namespace {

constexpr size_t kScannedBytes = 256;

void Check(bool condition) {
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    auto definitions = ParseSmileyTable(bytes, size);
    if (!definitions)
        return 0;
    CSmileyCodes codes;
    int entry = 0;
    for (const SmileyDefinition& definition : *definitions) {
        Check(!definition.codes.empty());
        for (const std::string& code : definition.codes) {
            Check(!code.empty() && code.size() <= kMaxSmileyCode);
            Check(codes.Add(code, entry));
            Check(codes.Find(code) >= 0);
        }
        entry++;
    }
    Check(codes.GetLongestCode() <= kMaxSmileyCode);
    const auto checkPrefix = [&](const char* text, size_t length) {
        int found = -1;
        const size_t matched = codes.LongestPrefix(text, length, &found);
        Check(matched <= length && matched <= codes.GetLongestCode());
        Check(matched == 0 || (found >= 0 && found < entry));
        return matched;
    };
    // Every code finds itself (or a longer code it begins), and the first bytes of the file
    // are looked up at every position: enough to reach every branch of the lookup, without a
    // lookup per byte of a large table, which made each input cost milliseconds.
    for (const SmileyDefinition& definition : *definitions) {
        for (const std::string& code : definition.codes)
            Check(checkPrefix(code.data(), code.size()) == code.size());
    }
    const size_t scanned = std::min<size_t>(size, kScannedBytes);
    for (size_t start = 0; start < scanned; start++)
        checkPrefix(bytes + start, size - start);
    return 0;
}
