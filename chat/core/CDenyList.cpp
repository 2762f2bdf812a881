/*
 * Keeps the deny list entirely as keys in the legacy settings file: each call builds a 36-byte key
 * under fLock and asks CPreferences to save it, find it or list the keys under kNameCode.
 * EditNames reads the names, lets the editor change them without the lock, then replaces every
 * name key with the edited set.
 */
#include "chat/core/CDenyList.h"

#include <cstring>

#include "settings/CPreferences.h"

namespace {

// A zeroed 36-byte key with the 4-byte code at its start in the machine's byte order; callers fill
// the rest from offset 4.
std::vector<uint8_t> KeyWithCode(uint32_t code) {
    std::vector<uint8_t> key(CDenyList::kKeySize, 0);
    std::memcpy(key.data(), &code, sizeof(code));
    return key;
}

}  // namespace

CDenyList::CDenyList(CPreferences& legacy) : fLegacy(legacy) {}

std::vector<uint8_t> CDenyList::NameKey(std::string_view name) {
    std::vector<uint8_t> key = KeyWithCode(kNameCode);
    const user_name_t record = MakeUserName(name);
    // The 32-byte record fills bytes 4 to 35. For "Ann", byte 4 is 3, bytes 5 to 7 hold the
    // letters and bytes 8 onward stay zero.
    std::memcpy(key.data() + 4, record.bytes, sizeof(record.bytes));
    return key;
}

std::vector<uint8_t> CDenyList::AddressKey(uint32_t networkAddress) {
    std::vector<uint8_t> key = KeyWithCode(kAddressCode);
    // Only 8 of the 36 bytes carry data; the other 28 stay zero from KeyWithCode.
    std::memcpy(key.data() + 4, &networkAddress, sizeof(networkAddress));
    return key;
}

void CDenyList::Deny(std::string_view name) {
    std::lock_guard<std::mutex> guard(fLock);
    const std::vector<uint8_t> key = NameKey(name);
    fLegacy.SaveKey(key.data(), key.size());
}

bool CDenyList::Denied(uint32_t networkAddress) {
    std::lock_guard<std::mutex> guard(fLock);
    const std::vector<uint8_t> key = AddressKey(networkAddress);
    return fLegacy.KeyExists(key.data(), key.size());
}

bool CDenyList::Denied(std::string_view name) {
    std::lock_guard<std::mutex> guard(fLock);
    const std::vector<uint8_t> key = NameKey(name);
    return fLegacy.KeyExists(key.data(), key.size());
}

std::vector<user_name_t> CDenyList::DeniedNames() {
    std::lock_guard<std::mutex> guard(fLock);
    std::vector<uint8_t> list;
    int count = 0;
    if (fLegacy.GetKeyList(kNameCode, &list, kKeySize, &count) != 0)
        return {};
    return NamesOfKeys(list, count);
}

std::vector<user_name_t> CDenyList::NamesOfKeys(const std::vector<uint8_t>& list, int count) {
    std::vector<user_name_t> names;
    // A negative count gives no names. With count 3 and an 80-byte list, slot 2 would need 108
    // bytes, so only two names come out.
    for (std::size_t index = 0; int(index) < count && (index + 1) * kKeySize <= list.size();
         ++index) {
        user_name_t raw;
        std::memcpy(raw.bytes, list.data() + index * kKeySize + 4, sizeof(raw.bytes));
        // Rebuilding the name from its text clamps a damaged length byte to 31 and zeroes the
        // bytes past the name.
        names.push_back(MakeUserName(UserNameText(raw)));
    }
    return names;
}

bool CDenyList::EditNames() {
    if (!fEditor)
        return false;
    // DeniedNames takes fLock itself, and std::mutex is not recursive, so the lock is taken here
    // only after the editor returns.
    std::vector<user_name_t> names = DeniedNames();
    if (!fEditor(&names))
        return false;
    std::lock_guard<std::mutex> guard(fLock);
    std::vector<uint8_t> list;
    int count = 0;
    // Only keys listed under kNameCode are deleted before the edited names are saved, so address
    // keys stay.
    if (fLegacy.GetKeyList(kNameCode, &list, kKeySize, &count) == 0 && count > 0)
        fLegacy.DeleteKeyList(list, kKeySize, count);
    for (const user_name_t& name : names) {
        const std::vector<uint8_t> key = NameKey(UserNameText(name));
        fLegacy.SaveKey(key.data(), key.size());
    }
    return true;
}
