#pragma once

#include "session/engine/IConferenceSettings.h"

class IPreferences;

// The conference's settings in the application: the preference block, the public address the
// user accepted after a mismatch (stored as 'PREF' 'EXTA' in the settings file) and the local
// address chosen by ZORVI_BIND_ADDRESS. Main thread only.
class CAppConferenceSettings : public IConferenceSettings {
public:
    // Lets tests (and users with several addresses) choose the local address sessions bind to.
    static constexpr const char* kBindAddressVariable = "ZORVI_BIND_ADDRESS";

    // `preferences` outlives these settings.
    explicit CAppConferenceSettings(const IPreferences& preferences) : fPreferences(preferences) {}

    int PacketSize() const override;
    bool FixAddressMismatch() const override;
    bool UseRTP() const override;
    uint32_t StoredPublicAddress() const override;
    void StorePublicAddress(uint32_t address) override;
    uint32_t BindAddress() const override;

    int ConnectionTimeoutSeconds() const override;
    int SessionTimeoutSeconds() const override;
    int ClientTTLSeconds() const override;
    bool AutoOpenVideo() const override;
    bool AutoFilterChat() const override;
    bool TypingIndicator() const override;
    // "kParticipantLimit" in the preference store, 1000 unless set.
    size_t ParticipantLimit() const override;

private:
    const IPreferences& fPreferences;
};
