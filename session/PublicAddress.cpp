/*
 * Finds the public IPv4 address by fetching a web page on a worker and reading the address out of
 * its body. PublicAddressURL picks the page. url_param runs the fetch through CAsyncCall and keeps
 * its outcome under fLock. getmyip waits for the fetch while calling idle, then hands the body to
 * ParsePublicAddressResponse.
 */
#include "session/PublicAddress.h"

#include <cstdlib>
#include <vector>

#include "foundation/WebFetch.h"
#include "session/CAsyncCall.h"

const char* const kDefaultPublicAddressURL = "http://checkip.dyndns.org/";
const char* const kPublicAddressURLVariable = "ZORVI_PUBLIC_ADDRESS_URL";

std::string PublicAddressURL(std::string_view setting) {
    if (!setting.empty())
        return std::string(setting);
    const char* fromEnvironment = std::getenv(kPublicAddressURLVariable);
    // An empty variable counts as unset, so the lookup falls through to the default.
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return kDefaultPublicAddressURL;
}

uint32_t ParsePublicAddressResponse(std::string_view body) {
    const size_t colon = body.find(':');
    if (colon == std::string_view::npos)
        return 0;
    const size_t end = body.find('<', colon + 1);
    if (end == std::string_view::npos)
        return 0;
    std::string_view text = body.substr(colon + 1, end - colon - 1);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 15)
        return 0;
    return DottedToAddress(std::string(text).c_str());
}

namespace {

// The fetch record shared by the caller and the fetch thread.
class url_param : public CAsyncCall {
public:
    explicit url_param(const char* url) : fURL(url) {}

    // The fetched body, or nothing when the fetch failed or answered with an error status.
    bool Body(std::string* body) {
        CStMutex lock(fLock);
        // fStatus starts at -1, so this reports no body until Work has stored an outcome. Only 2xx
        // statuses count as a body.
        if (fStatus != 0 || fHttpStatus < 200 || fHttpStatus > 299)
            return false;
        body->assign(fBuffer.begin(), fBuffer.end());
        return true;
    }

protected:
    void Work() override {
        std::vector<uint8_t> buffer;
        long httpStatus = 0;
        // The fetch runs without the lock, so Body can be called in the meantime. Status, HTTP
        // status and buffer are then published together under the lock.
        const int status = get_url(fURL.c_str(), &buffer, "Zorvi", &httpStatus);
        CStMutex lock(fLock);
        fStatus = status;
        fHttpStatus = httpStatus;
        fBuffer.swap(buffer);
    }

private:
    std::string fURL;
    std::vector<uint8_t> fBuffer;
    int fStatus = -1;
    long fHttpStatus = 0;
};

}  // namespace

int getmyip(const char* url, uint32_t* address, idle_func_t idle, void* argument) {
    if (!url || !*url || !address)
        return -1;
    auto* record = new url_param(url);
    if (!record)
        return -1;
    CStReference release(record);
    // A false return also covers idle giving up, and the record is not read in that case.
    if (!record->RunAndWait(idle, argument))
        return -1;
    std::string body;
    if (!record->Body(&body) || body.empty())
        return -1;
    const uint32_t found = ParsePublicAddressResponse(body);
    if (found == 0)
        return -1;
    *address = found;
    return 0;
}
