/*
 * Finds a local IPv4 address in one of two ways: it asks the kernel which source address a UDP
 * socket connected toward a destination would use, or it scans the system's interface list for a
 * named interface. Both return 0 or an errno value, and both write the network-order address only
 * on success.
 */
#include "session/InterfaceAddress.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "session/KorvanaHeader.h"

int getinterfaceaddressbydest(uint32_t destination, uint32_t* address, idle_func_t idle,
                              void* argument) {
    if (!address)
        return EINVAL;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0)
        return errno;
    sockaddr_in target;
    setsockaddr(&target, destination, kKorvanaPort);
    int result = 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // errno is read into `result` before close, which could change it; EINVAL is used when errno
    // is 0. The socket is closed on every path once opened.
    if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        result = errno ? errno : EINVAL;
    close(s);
    if (result != 0)
        return result;
    // A zero source address is reported as ENETUNREACH rather than returned.
    if (local.sin_addr.s_addr == 0)
        return ENETUNREACH;
    *address = local.sin_addr.s_addr;
    return 0;
}

int getinterfaceaddress(const char* interfaceName, uint32_t* address) {
    if (!interfaceName || !address)
        return EINVAL;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return errno;
    int result = ENXIO;
    // The first IPv4 entry whose name matches exactly wins, and entries without an address are
    // skipped. ENXIO stays when none matches.
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (std::strcmp(entry->ifa_name, interfaceName) != 0)
            continue;
        *address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        result = 0;
        break;
    }
    freeifaddrs(interfaces);
    return result;
}
