#pragma once

#include "participants/ui/IParticipantWindowSettings.h"

class CPrefStore;
class CPreferences;

// The participant windows' settings in the application's two stores: the property-list
// store first ("kClientSortOrder", "kInfoTransparency"), the legacy settings file second
// ('PREF' 'CSRT' and 'TRNS', 32-bit numbers in the machine's order); writes go to both.
// Extended mode is the marker file's answer for the run. Main thread only.
class CParticipantWindowStores : public IParticipantWindowSettings {
public:
    // Both stores outlive this object.
    CParticipantWindowStores(CPrefStore& store, CPreferences& legacy)
        : fStore(store), fLegacy(legacy) {}

    std::optional<uint32_t> LoadSortOrder() const override;
    void SaveSortOrder(uint32_t order) override;
    std::optional<int> LoadInfoTransparency() const override;
    void SaveInfoTransparency(int transparency) override;
    bool ExtendedMode() const override;

private:
    std::optional<int> Read(const char* key, uint32_t legacyCode) const;
    void Write(const char* key, uint32_t legacyCode, int value);

    CPrefStore& fStore;
    CPreferences& fLegacy;
};
