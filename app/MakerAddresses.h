#pragma once

#include <string>

// The maker's web addresses and contact. Each is taken from its environment variable, else
// from its property-list setting, else the built-in default, so a packager or a test can
// point them elsewhere.
//
// | address        | environment variable  | setting         |
// | home page      | ZORVI_HOME_URL        | kHomeURL        |
// | FAQ            | ZORVI_FAQ_URL         | kFAQURL         |
// | documentation  | ZORVI_DOCS_URL        | kDocsURL        |
// | download page  | ZORVI_DOWNLOAD_URL    | kDownloadURL    |
// | version file   | ZORVI_VERSION_URL     | kVersionURL     |
// | contact        | ZORVI_CONTACT         | kContactAddress |
// | sponsors       | ZORVI_SPONSOR_URL     | kSponsorURL     |
//
// The sponsors' address has no built-in default: without one, no banner is fetched or shown.
namespace maker {

std::string HomeAddress();
std::string FAQAddress();
std::string DocumentationAddress();
std::string DownloadAddress();
std::string VersionAddress();
std::string ContactAddress();
// The folder holding "sponsors.conf" and "sponsors/"; empty when none is configured.
std::string SponsorAddress();

}  // namespace maker
