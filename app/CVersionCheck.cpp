/*
 * Runs one background check for a newer version, shared between a detached worker thread and the
 * main thread's periodical. StartChecking creates the check, registers it as the only one, starts
 * polling and hands the worker a reference. Fetch downloads the URL and parses the number.
 * DoSpendTime waits for fDone, then prompts if the number is newer and drops the main thread's
 * reference.
 */
#include "app/CVersionCheck.h"

#include <limits>
#include <vector>

#include "foundation/CCond.h"
#include "foundation/CRefHolder.h"
#include "foundation/WebFetch.h"

namespace {

// The one check under way; main thread only.
CVersionCheck* gVersionCheck = nullptr;

// Polling interval of the main-thread periodical, in seconds.
constexpr double kPollSeconds = 0.1;

}  // namespace

// Reads digits up to the first non-digit, so "110008\n" yields 110008 and an empty or non-numeric
// body yields 0.
uint32_t CVersionCheck::ParseVersionNumber(const uint8_t* bytes, std::size_t length) {
    uint64_t number = 0;
    for (std::size_t i = 0; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        number = number * 10 + (bytes[i] - '0');
        // Checking after each digit keeps the 64-bit sum at most ten times the 32-bit maximum plus
        // nine, so it cannot wrap first.
        if (number > std::numeric_limits<uint32_t>::max())
            return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(number);
}

CVersionCheck::CVersionCheck(std::string versionUrl, NewerVersionPrompt prompt)
    : fUrl(std::move(versionUrl)), fPrompt(std::move(prompt)) {}

CVersionCheck::~CVersionCheck() = default;

void CVersionCheck::StartChecking(bool enabled, const std::string& versionUrl,
                                  NewerVersionPrompt prompt) {
    if (!enabled || gVersionCheck)
        return;
    auto* check = new CVersionCheck(versionUrl, std::move(prompt));
    if (!check)
        return;
    gVersionCheck = check;
    check->DoStartRepeating(kPollSeconds);
    // The worker holds a reference of its own, so the check outlives whichever side ends
    // last.
    auto workers = CRefHolder<CVersionCheck>::Share(check);
    pthread_t thread;
    // If the thread cannot start, the shared holder drops its reference when it goes out of scope.
    // fDone then lets the next tick end the check with fLatest still 0, so no prompt appears.
    if (pthread_create_detached(&thread, &CVersionCheck::Fetch, workers.Get()) == 0)
        (void)workers.Release();  // Fetch drops it
    else
        check->fDone = true;
}

bool CVersionCheck::IsChecking() {
    return gVersionCheck != nullptr;
}

void* CVersionCheck::Fetch(void* self) {
    const auto check = CRefHolder<CVersionCheck>::Adopt(static_cast<CVersionCheck*>(self));
    std::vector<uint8_t> body;
    long status = 0;
    if (get_url(check->fUrl.c_str(), &body, kUserAgent, &status) == 0 && status == 200)
        check->fLatest = ParseVersionNumber(body.data(), body.size());
    check->fDone = true;
    return nullptr;
}

void CVersionCheck::DoSpendTime() {
    // fPromptShowing makes a call that arrives while the prompt is open return at once.
    if (!fDone || fPromptShowing)
        return;
    DoStopRepeating();
    if (fLatest > kThisBuild && fPrompt) {
        fPromptShowing = true;
        fPrompt(fLatest);
        fPromptShowing = false;
    }
    if (gVersionCheck == this)
        gVersionCheck = nullptr;
    RefDel();
}
