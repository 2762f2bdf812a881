/*
 * Answers the conference core's settings questions. Most values come straight from the preferences
 * interface. The public address is a four-byte legacy preference item, the bind address comes from
 * an environment variable, and the participant limit comes from the CPref store with a default.
 */
#include "app/CAppConferenceSettings.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"

namespace {

constexpr uint32_t kPublicAddressItem = PrefCode("EXTA");
constexpr const char* kParticipantLimitKey = "kParticipantLimit";

}  // namespace

int CAppConferenceSettings::PacketSize() const {
    return fPreferences.GetPacketSize();
}

bool CAppConferenceSettings::FixAddressMismatch() const {
    return fPreferences.GetFixAddressMismatch();
}

bool CAppConferenceSettings::UseRTP() const {
    return fPreferences.GetUseRTP();
}

uint32_t CAppConferenceSettings::StoredPublicAddress() const {
    CPreferences legacy;
    uint32_t address = 0;
    size_t length = sizeof(address);
    // A failed read, or a stored item that is not exactly four bytes, gives 0, so 0 also stands
    // for no stored address.
    if (legacy.Read(kPrefClassSetting, kPublicAddressItem, &address, &length) != 0 ||
        length != sizeof(address))
        return 0;
    return address;
}

void CAppConferenceSettings::StorePublicAddress(uint32_t address) {
    // The four bytes as the session holds them (network order), like the other legacy items.
    CPreferences legacy;
    legacy.Write(kPrefClassSetting, kPublicAddressItem, &address, sizeof(address));
}

uint32_t CAppConferenceSettings::BindAddress() const {
    // Only a dotted IPv4 text parses, and the result is in network order. A missing or unparsable
    // variable gives 0.
    const char* address = std::getenv(kBindAddressVariable);
    in_addr parsed{};
    if (!address || inet_pton(AF_INET, address, &parsed) != 1)
        return 0;
    return parsed.s_addr;
}

int CAppConferenceSettings::ConnectionTimeoutSeconds() const {
    return fPreferences.GetConnectionTimeout();
}

int CAppConferenceSettings::SessionTimeoutSeconds() const {
    return fPreferences.GetSessionTimeout();
}

int CAppConferenceSettings::ClientTTLSeconds() const {
    return fPreferences.GetClientTTL();
}

bool CAppConferenceSettings::AutoOpenVideo() const {
    return fPreferences.GetClientAutoOpen();
}

bool CAppConferenceSettings::AutoFilterChat() const {
    return fPreferences.GetAutoFilterChat();
}

bool CAppConferenceSettings::TypingIndicator() const {
    return fPreferences.GetTypingIndicator();
}

size_t CAppConferenceSettings::ParticipantLimit() const {
    int limit = 0;
    // A failed read, or a limit below 1, gives the default: 0 or -3 give kDefaultParticipantLimit,
    // while 12 gives 12.
    if (CPref::Read(kParticipantLimitKey, &limit) != 0 || limit < 1)
        return kDefaultParticipantLimit;
    return size_t(limit);
}
