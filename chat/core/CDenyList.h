#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "chat/core/ChatRecords.h"
#include "foundation/FourCC.h"

class CPreferences;

// Names and addresses refused as direct callers. No list in memory: each entry is a whole
// 36-byte key of the legacy settings file with an empty value, a code in the machine's byte
// order ("DNAM" or "DADR") followed by the name as a user_name_t, or by the network-order
// address and 28 zero bytes. Asked from the listener's thread too, hence the lock.
class CDenyList {
public:
    static constexpr std::size_t kKeySize = 36;
    static constexpr uint32_t kNameCode = FourCC("DNAM");
    static constexpr uint32_t kAddressCode = FourCC("DADR");

    using NameListEditor = std::function<bool(std::vector<user_name_t>* names)>;

    // The settings file must outlive the list.
    explicit CDenyList(CPreferences& legacy);

    void Deny(std::string_view name);
    bool Denied(uint32_t networkAddress);
    bool Denied(std::string_view name);

    // The names now denied (what the editor starts with).
    std::vector<user_name_t> DeniedNames();
    // Runs the editor (dialog 151) on the denied names; on OK every name key is replaced by
    // the edited list. True on OK.
    bool EditNames();
    void SetEditor(NameListEditor editor) { fEditor = std::move(editor); }

    // The names of a key list read from the settings file (`count` slots of 36 bytes; a
    // count beyond the list's bytes stops at its end).
    static std::vector<user_name_t> NamesOfKeys(const std::vector<uint8_t>& list, int count);

    // The keys, as stored.
    static std::vector<uint8_t> NameKey(std::string_view name);
    static std::vector<uint8_t> AddressKey(uint32_t networkAddress);

private:
    std::mutex fLock;
    CPreferences& fLegacy;
    NameListEditor fEditor;
};
