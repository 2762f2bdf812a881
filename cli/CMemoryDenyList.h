#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "session/IncomingCall.h"

// The headless client's deny list: kept for the run only, so a script's refusals never
// reach the user's settings. Any thread (the listener asks from its own).
class CMemoryDenyList : public ICallerDenyList {
public:
    bool Denied(uint32_t networkAddress) override {
        std::lock_guard<std::mutex> lock(fLock);
        return fAddresses.count(networkAddress) != 0;
    }
    bool Denied(std::string_view name) override {
        std::lock_guard<std::mutex> lock(fLock);
        return fNames.count(std::string(name)) != 0;
    }
    void Deny(std::string_view name) override {
        std::lock_guard<std::mutex> lock(fLock);
        fNames.insert(std::string(name));
    }

private:
    std::mutex fLock;
    std::set<std::string> fNames;
    std::set<uint32_t> fAddresses;
};
