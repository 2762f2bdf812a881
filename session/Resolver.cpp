/*
 * Runs forward and reverse IPv4 lookups on a worker so the caller can keep calling idle meanwhile.
 * Each public entry builds a dns_param_t, and Lookup runs it through RunAndWait. Work calls the
 * blocking GetHostByName or ReverseLookup, and Result reads what Work stored under fLock. Both
 * blocking calls take ResolverLock, so at most one resolver call runs in the process at a time.
 */
#include "session/Resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

#include "session/CAsyncCall.h"

namespace {

constexpr size_t kHostNameSize = 256;

std::mutex& ResolverLock() {
    // A function-local static is built on first use, and C++ makes that construction thread-safe.
    static std::mutex lock;
    return lock;
}

int ReverseLookup(uint32_t address, std::string* name) {
    sockaddr_in socketAddress;
    setsockaddr(&socketAddress, address, 0);
    char host[kHostNameSize] = {};
    std::lock_guard<std::mutex> lock(ResolverLock());
    // NI_NAMEREQD makes a missing name an error instead of returning the address as text.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, host,
                    sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return -1;
    *name = host;
    return 0;
}

// The lookup record shared by the caller and the lookup thread.
class dns_param_t : public CAsyncCall {
public:
    enum class EKind { kName, kReverse };

    dns_param_t(EKind kind, const char* name, uint32_t address) : fKind(kind), fAddress(address) {
        if (name)
            std::strncpy(fName, name, kHostNameSize - 1);
    }

    int Result(uint32_t* address, std::string* name) {
        CStMutex lock(fLock);
        if (address)
            *address = fAddress;
        if (name)
            *name = fName;
        // fResult starts at -1, so reading before Work has finished reports failure.
        return fResult;
    }

protected:
    void Work() override {
        uint32_t address = 0;
        std::string name;
        // GetHostByName takes the resolver lock itself, so it is called here without fLock held.
        const int result =
            fKind == EKind::kName ? GetHostByName(fName, &address) : ReverseLookup(fAddress, &name);
        CStMutex lock(fLock);
        fResult = result;
        if (fKind == EKind::kName) {
            fAddress = address;
        } else {
            // strncpy leaves no terminator when the name fills all 255 bytes, so one is written
            // explicitly.
            std::strncpy(fName, name.c_str(), kHostNameSize - 1);
            fName[kHostNameSize - 1] = 0;
        }
    }

private:
    EKind fKind;
    int fResult = -1;
    uint32_t fAddress;
    char fName[kHostNameSize] = {};
};

int Lookup(dns_param_t* record, idle_func_t idle, void* argument, uint32_t* address,
           std::string* name) {
    if (!record)
        return -1;
    CStReference release(record);
    // When idle gives up, the result is not read and -1 is returned.
    if (!record->RunAndWait(idle, argument))
        return -1;
    return record->Result(address, name);
}

}  // namespace

int GetHostByName(const char* name, uint32_t* address) {
    if (!name || !*name || std::strlen(name) >= kHostNameSize)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing the socket type keeps getaddrinfo from listing the same address once per type, and
    // only the first entry is used.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    std::lock_guard<std::mutex> lock(ResolverLock());
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return -1;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 0;
}

int gethostbyname_thread(const char* name, idle_func_t idle, void* argument, uint32_t* address) {
    if (!name || !*name || std::strlen(name) >= kHostNameSize || !address)
        return -1;
    auto* record = new dns_param_t(dns_param_t::EKind::kName, name, 0);
    return Lookup(record, idle, argument, address, nullptr);
}

int gethostbyaddr_thread(uint32_t address, std::string* name, idle_func_t idle, void* argument) {
    if (!name)
        return -1;
    auto* record = new dns_param_t(dns_param_t::EKind::kReverse, nullptr, address);
    return Lookup(record, idle, argument, nullptr, name);
}
