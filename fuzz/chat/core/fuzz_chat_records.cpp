// Stored chat records as they come back from the settings stores: the filter's names, the
// keyword styles and the deny list's keys. Whatever the bytes, every name stays within its
// 31 bytes, every keyword is terminated, and what is saved again reads back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chat/core/CDenyList.h"
#include "chat/core/ChatRecords.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckNames(const std::vector<user_name_t>& names) {
    for (const user_name_t& name : names) {
        Check(name.bytes[0] <= kUserNameMaxLength);
        for (std::size_t index = name.bytes[0] + 1u; index < sizeof(name.bytes); ++index)
            Check(name.bytes[index] == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 3;
    const std::vector<uint8_t> block(data + 1, data + size);
    switch (kind) {
        case 0: {
            const std::vector<user_name_t> names = ParseUserNames(block);
            Check(names.size() == block.size() / 32);
            CheckNames(names);
            const std::vector<uint8_t> saved = SerialiseUserNames(names);
            Check(SerialiseUserNames(ParseUserNames(saved)) == saved);
            break;
        }
        case 1: {
            const std::vector<keyword_style_t> records = ParseKeywordStyles(block);
            Check(records.size() == block.size() / kKeywordStyleSize);
            for (const keyword_style_t& record : records) {
                Check(record.keyword[kKeywordMaxLength] == 0);
                Check(record.filler == 0);
                Check(KeywordText(record).size() <= kKeywordMaxLength);
            }
            const std::vector<uint8_t> saved = SerialiseKeywordStyles(records);
            Check(SerialiseKeywordStyles(ParseKeywordStyles(saved)) == saved);
            break;
        }
        default: {
            const int count = int(block.size() / CDenyList::kKeySize) + (data[0] & 0x3);
            CheckNames(CDenyList::NamesOfKeys(block, count));
            break;
        }
    }
    return 0;
}
