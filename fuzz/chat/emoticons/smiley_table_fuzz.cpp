// Emoticon definition files of any content: parsed, entered into a code table, and the
// table asked about the file's own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "chat/emoticons/CSmileyCodes.h"
#include "chat/emoticons/SmileyTableFile.h"

namespace {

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
    for (size_t start = 0; start < size; start++) {
        int found = -1;
        size_t length = codes.LongestPrefix(bytes + start, size - start, &found);
        Check(length <= size - start && length <= codes.GetLongestCode());
        Check(length == 0 || (found >= 0 && found < entry));
    }
    return 0;
}
