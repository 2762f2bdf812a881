/*
 * Finds each maker address in three places, in order: the environment variable when it is set and
 * not empty, then the stored setting when it reads and is not empty, then the built-in text.
 */
#include "app/MakerAddresses.h"

#include <cstdlib>

#include "settings/CPref.h"

namespace maker {
namespace {

std::string AddressFrom(const char* variable, const char* settingKey, const char* builtIn) {
    // An empty variable counts as unset, so ZORVI_HOME_URL= does not blank the address.
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    char stored[1024] = {};
    // The buffer starts zeroed, so a setting that reads as nothing leaves stored[0] at 0 and falls
    // through to the default.
    if (CPref::Read(settingKey, stored, sizeof(stored)) == 0 && stored[0])
        return stored;
    return builtIn;
}

}  // namespace

std::string HomeAddress() {
    return AddressFrom("ZORVI_HOME_URL", "kHomeURL", "https://zorvi.example.org/");
}

std::string FAQAddress() {
    return AddressFrom("ZORVI_FAQ_URL", "kFAQURL", "https://zorvi.example.org/faq.html");
}

std::string DocumentationAddress() {
    return AddressFrom("ZORVI_DOCS_URL", "kDocsURL", "https://zorvi.example.org/docs/");
}

std::string DownloadAddress() {
    return AddressFrom("ZORVI_DOWNLOAD_URL", "kDownloadURL", "https://zorvi.example.org/download/");
}

std::string VersionAddress() {
    return AddressFrom("ZORVI_VERSION_URL", "kVersionURL", "https://zorvi.example.org/version.txt");
}

std::string SponsorAddress() {
    // With neither a variable nor a setting, the sponsors' address is "".
    return AddressFrom("ZORVI_SPONSOR_URL", "kSponsorURL", "");
}

std::string ContactAddress() {
    return AddressFrom("ZORVI_CONTACT", "kContactAddress", "zorvi@example.org");
}

}  // namespace maker
