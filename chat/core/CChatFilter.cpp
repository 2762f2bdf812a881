/*
 * Keeps the silenced names in a vector that is loaded at construction and written back to both
 * settings stores after each change. Add, Remove and Edit change the vector under fLock and then
 * call Save. Contains reads it under the same lock, and each IsFiltered overload turns its string
 * form into a view for Contains.
 */
#include "chat/core/CChatFilter.h"

#include <algorithm>
#include <cstring>

#include "chat/core/NameOrder.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"

namespace {
constexpr uint32_t kFilterItem = PrefCode("FILT");
}  // namespace

CChatFilter::CChatFilter(CPrefStore& store, CPreferences& legacy) : fStore(store), fLegacy(legacy) {
    Load();
}

// The preference store comes first, and the legacy item is tried only when that read fails; when
// both fail the list is emptied. Parsing happens before the lock, so readers wait only for the
// swap.
void CChatFilter::Load() {
    std::vector<uint8_t> block;
    if (fStore.Read(kSettingsKey, &block) != 0 && fLegacy.GetHandle(kFilterItem, &block) != 0)
        block.clear();
    std::vector<user_name_t> names = ParseUserNames(block);
    std::lock_guard lock(fLock);
    fNames = std::move(names);
}

int CChatFilter::Save() {
    if (fNames.empty()) {
        fLegacy.DeleteHandle(kFilterItem);
        fStore.Delete(kSettingsKey);
        return 0;
    }
    // Both stores are written even when the first write fails; -1 means at least one of them
    // failed.
    const std::vector<uint8_t> block = SerialiseUserNames(fNames);
    const int legacy = fLegacy.SaveHandle(kFilterItem, block);
    const int store = fStore.Write(kSettingsKey, block);
    return legacy == 0 && store == 0 ? 0 : -1;
}

bool CChatFilter::Contains(std::string_view name) const {
    std::lock_guard lock(fLock);
    return std::any_of(fNames.begin(), fNames.end(), [name](const user_name_t& entry) {
        return NamesEqual(UserNameText(entry), name);
    });
}

void CChatFilter::Add(std::string_view name) {
    name = name.substr(0, kUserNameMaxLength);
    // Contains takes fLock itself, so it must run before the lock is taken here. A name that is
    // already listed returns without saving.
    if (Contains(name))
        return;
    {
        std::lock_guard lock(fLock);
        fNames.push_back(MakeUserName(name));
    }
    Save();
}

void CChatFilter::Remove(std::string_view name) {
    // Cut the same way as in Add, so a name stored in cut form still matches; every equal entry is
    // erased, and Save runs even when nothing matched.
    name = name.substr(0, kUserNameMaxLength);
    {
        std::lock_guard lock(fLock);
        std::erase_if(fNames, [name](const user_name_t& entry) {
            return NamesEqual(UserNameText(entry), name);
        });
    }
    Save();
}

void CChatFilter::ToggleFilter(std::string_view name) {
    if (Contains(name.substr(0, kUserNameMaxLength)))
        Remove(name);
    else
        Add(name);
}

bool CChatFilter::IsFiltered(std::string_view name) const {
    return Contains(name.substr(0, 255));
}

bool CChatFilter::IsFiltered(const unsigned char* prefixedName) const {
    if (!prefixedName)
        return false;
    // The first byte is the length of the name bytes that follow it.
    return Contains({reinterpret_cast<const char*>(prefixedName + 1), prefixedName[0]});
}

bool CChatFilter::IsFiltered(const char* cName) const {
    if (!cName)
        return false;
    // strnlen reads at most 255 bytes when no terminator comes within them.
    return IsFiltered(std::string_view(cName, strnlen(cName, 255)));
}

bool CChatFilter::Edit() {
    if (!fEditor)
        return false;
    std::vector<user_name_t> names = fNames;
    if (!fEditor(&names))
        return false;
    // Passing through the stored form leaves in memory the list that Load would read back.
    names = ParseUserNames(SerialiseUserNames(names));
    {
        std::lock_guard lock(fLock);
        fNames = std::move(names);
    }
    Save();
    return true;
}
