/*
 * Downloads an http or https resource into a byte vector through libcurl, under size and time
 * limits shared by all fetches. get_url checks the address and copies the current limits under
 * their lock. It then configures one easy handle with them and streams the body through
 * AppendBody, which fails the transfer once the byte cap would be passed. A non-web address, or no
 * handle, gives 0 with an empty buffer; a failed transfer gives -1.
 */
#include "foundation/WebFetch.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <string_view>

namespace {

std::mutex gLimitsLock;
// Read and written only under gLimitsLock; get_url works on a copy, so a change applies from the
// next fetch on.
web_fetch_limits_t gLimits;

void InitCurlOnce() {
    // curl_global_init is not thread-safe on every libcurl build; fetches run on workers.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Only web addresses: a text naming a file, a mail server or anything else is no URL here.
bool IsWebUrl(const char* url) {
    std::string_view text(url);
    // The scheme check comes first, so only http and https reach the parser; the parser must then
    // find a non-empty host.
    if (!StartsWithNoCase(text, "http://") && !StartsWithNoCase(text, "https://"))
        return false;
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK;
    if (ok) {
        char* host = nullptr;
        ok = curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    return ok;
}

struct sink_t {
    std::vector<uint8_t>* buffer;
    std::size_t cap;
    bool overflowed;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<sink_t*>(user);
    std::size_t bytes = size * count;
    // The buffer is cleared before the transfer and never grows past cap, so room cannot
    // underflow.
    std::size_t room = sink->cap - sink->buffer->size();
    if (bytes > room) {
        // Keep what fits, then fail the transfer: a cut body is not the resource.
        sink->buffer->insert(sink->buffer->end(), data, data + room);
        sink->overflowed = true;
        // Returning fewer bytes than offered makes libcurl abort with a write error, so get_url
        // returns -1 while the buffer keeps the first cap bytes.
        return 0;
    }
    sink->buffer->insert(sink->buffer->end(), data, data + bytes);
    return bytes;
}

void RestrictToWeb(CURL* curl) {
#if LIBCURL_VERSION_NUM >= 0x075500
    // Redirects are held to the same two schemes, so a followed redirect cannot switch to another
    // protocol.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
}

}  // namespace

web_fetch_limits_t get_url_limits() {
    std::lock_guard<std::mutex> guard(gLimitsLock);
    return gLimits;
}

void set_url_limits(const web_fetch_limits_t& limits) {
    std::lock_guard<std::mutex> guard(gLimitsLock);
    gLimits = limits;
}

int get_url(const char* url, std::vector<uint8_t>* buffer, const char* agent, long* httpStatus) {
    if (httpStatus)
        *httpStatus = 0;
    if (!buffer)
        return -1;
    buffer->clear();
    if (!url || !IsWebUrl(url))
        return 0;

    InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return 0;

    web_fetch_limits_t limits = get_url_limits();
    sink_t sink{buffer, limits.maxBodyBytes, false};

    curl_easy_setopt(curl, CURLOPT_URL, url);
    RestrictToWeb(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // fetches run on worker threads
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalTimeoutSeconds);
    // Lets libcurl refuse a body whose announced size is already over the cap, before any of it
    // arrives; AppendBody still enforces the cap when no size is announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (agent && *agent)
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent);

    CURLcode result = curl_easy_perform(curl);
    // Read whatever the outcome: a body cut by the cap returns -1 yet still reports the status
    // received, and without any response it stays 0.
    if (httpStatus) {
        long status = 0;
        if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
            *httpStatus = status;
    }
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? 0 : -1;
}
