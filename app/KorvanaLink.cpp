#include "app/KorvanaLink.h"

#include "app/AppOptions.h"

namespace {

constexpr char kScheme[] = "korvana://";
// Ten characters: sizeof also counts the closing NUL.
constexpr size_t kSchemeLength = sizeof(kScheme) - 1;
constexpr size_t kShownMax = 200;  // a longer part of a link is shown cut, with "..."

bool StartsWithScheme(const std::string& text) {
    if (text.size() < kSchemeLength)
        return false;
    for (size_t i = 0; i < kSchemeLength; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != kScheme[i])
            return false;
    }
    return true;
}

// A part of the link as the message shows it: a long one cut.
std::string Cut(const std::string& text) {
    // For example, a 250-character part becomes its first 200 characters plus "...", 203
    // characters in all.
    return text.size() > kShownMax ? text.substr(0, kShownMax) + "..." : text;
}

// The message names the link and its fault; control characters show as '?'.
link_parse_t Refuse(const std::string& text, const std::string& why) {
    std::string message = "The link \"" + Cut(text) + "\" cannot be joined: " + why + ".";
    // The whole message is masked, so a newline hidden anywhere in the link cannot split the
    // sentence. Bytes from 0x80 up are kept, so UTF-8 text survives.
    for (char& c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return {std::nullopt, message};
}

}  // namespace

link_parse_t ParseKorvanaLink(const std::string& text) {
    if (!StartsWithScheme(text))
        return Refuse(text, "it does not start with korvana://");
    const std::string rest = text.substr(kSchemeLength);
    const size_t addressEnd = rest.find_first_of("/?#");
    const std::string address = rest.substr(0, addressEnd);

    korvana_link_t link;
    const EAddressProblem problem = ReadHostPort(address, &link.host, &link.port);
    if (problem != EAddressProblem::kNone)
        return Refuse(text, AddressProblemText(problem, address));
    // With no path at all, the conference stays 0.
    if (addressEnd == std::string::npos)
        return {link, {}};
    // A query or fragment straight after the address is refused rather than ignored.
    if (rest[addressEnd] != '/')
        return Refuse(text, "Zorvi does not know the part \"" + Cut(rest.substr(addressEnd)) +
                                "\" after the address");

    const size_t conferenceEnd = rest.find_first_of("/?#", addressEnd + 1);
    const std::string conference = rest.substr(addressEnd + 1, conferenceEnd - addressEnd - 1);
    unsigned long id = 0;
    if (!conference.empty() && !ParseDecimal(conference, 65535, &id))
        return Refuse(text,
                      "the conference \"" + Cut(conference) + "\" is not a number from 0 to 65535");
    // Anything after the conference, even a trailing '/', is refused.
    if (conferenceEnd != std::string::npos)
        return Refuse(text, "Zorvi does not know the part \"" + Cut(rest.substr(conferenceEnd)) +
                                "\" after the conference");
    link.conferenceId = static_cast<uint16_t>(id);
    return {link, {}};
}

std::string KorvanaLinkText(const korvana_link_t& link) {
    std::string text = kScheme + link.host;
    // Compares with a default-constructed link's port, so only a port other than kKorvanaPort is
    // written.
    if (link.port != korvana_link_t{}.port)
        text += ":" + std::to_string(link.port);
    if (link.conferenceId != 0)
        text += "/" + std::to_string(link.conferenceId);
    return text;
}

std::string StartLink(const app_options_t& options) {
    if (options.host.empty())
        return options.link;
    return KorvanaLinkText({options.host, options.port, options.conferenceId});
}
