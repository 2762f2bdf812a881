/*
 * Wraps get_url so that a transport error, a status outside 200-299 or an empty answer all become
 * -1 with the body cleared.
 */
#include "directory/ReflectorListFetch.h"

#include "foundation/WebFetch.h"

int FetchReflectorList(const std::string& url, std::vector<uint8_t>* body) {
    if (!body)
        return -1;
    long status = 0;
    const int result = get_url(url.c_str(), body, kReflectorListAgent, &status);
    if (result != 0 || status < 200 || status > 299 || body->empty()) {
        body->clear();
        return -1;
    }
    return 0;
}
