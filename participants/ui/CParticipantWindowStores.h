#pragma once

#include "participants/ui/IParticipantWindowSettings.h"

class CPrefStore;
class CPreferences;
class IPreferences;

// The participant windows' settings in the application's two stores: the property-list
// store first ("kClientSortOrder", "kInfoTransparency"), the legacy settings file second
// ('PREF' 'CSRT' and 'TRNS', 32-bit numbers in the machine's order); writes go to both.
// Extended mode is the marker file's answer for the run. Main thread only.
class CParticipantWindowStores : public IParticipantWindowSettings {
public:
    // The stores and the preference block outlive this object.
    CParticipantWindowStores(CPrefStore& store, CPreferences& legacy,
                             const IPreferences& preferences)
        : fStore(store), fLegacy(legacy), fPreferences(preferences) {}

    std::optional<uint32_t> LoadSortOrder() const override;
    void SaveSortOrder(uint32_t order) override;
    std::optional<int> LoadInfoTransparency() const override;
    void SaveInfoTransparency(int transparency) override;
    bool ExtendedMode() const override;
    bool ShowTyping() const override;

private:
    std::optional<int> Read(const char* key, uint32_t legacyCode) const;
    void Write(const char* key, uint32_t legacyCode, int value);

    CPrefStore& fStore;
    CPreferences& fLegacy;
    const IPreferences& fPreferences;
};
