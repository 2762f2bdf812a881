/*
 * Holds keyword styles in a vector that is loaded at construction and written back to both
 * settings stores on each change. GetStyle scans the records in order and answers with the first
 * match, or else with the default that SetDefaultStyle sets. Edit and SetRecords replace the whole
 * table and save it.
 */
#include "chat/core/CChatStyle.h"

#include <cstring>

#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"

namespace {

constexpr uint32_t kStyleItem = PrefCode("STYL");

char AsciiLower(char c) {
    // Only A to Z are folded, so bytes above 0x7F, accented Mac Roman letters included, must match
    // exactly.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t index = 0; index < a.size(); ++index) {
        if (AsciiLower(a[index]) != AsciiLower(b[index]))
            return false;
    }
    return true;
}

}  // namespace

CChatStyle::CChatStyle(CPrefStore& store, CPreferences& legacy) : fStore(store), fLegacy(legacy) {
    Load();
}

void CChatStyle::Load() {
    std::vector<uint8_t> block;
    // The store is read first and the legacy item only when that fails; the table is empty when
    // both fail.
    if (fStore.Read(kSettingsKey, &block) != 0 && fLegacy.GetHandle(kStyleItem, &block) != 0)
        block.clear();
    fRecords = ParseKeywordStyles(block);
}

int CChatStyle::Save() {
    if (fRecords.empty()) {
        fLegacy.DeleteHandle(kStyleItem);
        fStore.Delete(kSettingsKey);
        return 0;
    }
    const std::vector<uint8_t> block = SerialiseKeywordStyles(fRecords);
    const int legacy = fLegacy.SaveHandle(kStyleItem, block);
    const int store = fStore.Write(kSettingsKey, block);
    return legacy == 0 && store == 0 ? 0 : -1;
}

// Example: the keyword "Bob" matches "bob" and "BOB" but not "Bobby". A null `style` only asks
// whether some keyword matches.
bool CChatStyle::GetStyle(std::string_view word, TextStyle* style) const {
    for (const keyword_style_t& record : fRecords) {
        if (EqualIgnoringAsciiCase(KeywordText(record), word)) {
            if (style)
                *style = StyleOf(record);
            return true;
        }
    }
    if (style)
        *style = fDefault;
    return false;
}

bool CChatStyle::GetStyle(const unsigned char* prefixedWord, TextStyle* style) const {
    // A null word is looked up as the empty word.
    if (!prefixedWord)
        return GetStyle(std::string_view(), style);
    return GetStyle(
        std::string_view(reinterpret_cast<const char*>(prefixedWord + 1), prefixedWord[0]), style);
}

bool CChatStyle::GetStyle(const char* cWord, TextStyle* style) const {
    return GetStyle(cWord ? std::string_view(cWord) : std::string_view(), style);
}

void CChatStyle::SetDefaultStyle(int16_t font, int16_t size) {
    // Resetting first gives every field except font and size TextStyle's default value.
    fDefault = TextStyle{};
    fDefault.font = font;
    fDefault.size = size;
}

bool CChatStyle::Edit() {
    if (!fEditor)
        return false;
    // The editor works on a copy, so a cancelled edit leaves the table and both stores untouched.
    std::vector<keyword_style_t> records = fRecords;
    if (!fEditor(&records, fDefault))
        return false;
    SetRecords(std::move(records));
    return true;
}

void CChatStyle::SetRecords(std::vector<keyword_style_t> records) {
    // Through the stored form, so every keyword is terminated and every filler zero.
    fRecords = ParseKeywordStyles(SerialiseKeywordStyles(records));
    Save();
}
