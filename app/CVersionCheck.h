#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/CPeriodical.h"
#include "foundation/CReference.h"

// The background look for a newer version: a worker thread fetches the maker's version
// file while the main loop goes on; the main thread looks at the result on its periodical
// and, when the number there is newer than this build's, asks the user once. Only one check
// exists at a time.
class CVersionCheck : public CReference, public CPeriodical {
public:
    static constexpr uint32_t kThisBuild = 110008;
    static constexpr const char* kUserAgent = "Zorvi/1.1a8-x86";

    // Asks the user about a newer version (dialog 152); runs on the main thread.
    using NewerVersionPrompt = std::function<void(uint32_t latest)>;

    // Starts the one check unless `enabled` is off or a check is already running. Returns at
    // once: the fetch runs on its own thread.
    static void StartChecking(bool enabled, const std::string& versionUrl,
                              NewerVersionPrompt prompt);
    // True while a check is under way (started and not yet finished on the main thread).
    static bool IsChecking();

    // The number formed by the leading decimal digits of the version file, 0 when it starts
    // with anything else; a number too large for 32 bits counts as the largest one.
    static uint32_t ParseVersionNumber(const uint8_t* bytes, std::size_t length);

    void DoSpendTime() override;

private:
    CVersionCheck(std::string versionUrl, NewerVersionPrompt prompt);
    ~CVersionCheck() override;

    static void* Fetch(void* self);

    const std::string fUrl;
    const NewerVersionPrompt fPrompt;
    // Written by the worker before it sets fDone; read by the main thread only after.
    uint32_t fLatest = 0;
    std::atomic<bool> fDone{false};
    bool fPromptShowing = false;
};
