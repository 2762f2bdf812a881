#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// One web-list fetch on a detached thread, so the window keeps running while a slow server
// answers. The caller polls from its idle work and may give up at any time: the thread holds
// a reference of its own, so an abandoned fetch is deleted when the thread ends.
//
//     auto* fetch = new CWebListFetch(url);
//     fetch->Start();
//     ... each pass: if (fetch->Poll(&body) != 1) { use body; fetch->RefDel(); }
class CWebListFetch : public CReference {
public:
    explicit CWebListFetch(std::string url);

    // 0, or the system's error when no thread could be started.
    int Start();
    // 1 while the fetch runs; then 0 with the list's bytes (FetchReflectorList succeeded) or
    // -1 with none.
    int Poll(std::vector<uint8_t>* body);
    // Waits at most `ms` for the end; true when the fetch has ended.
    bool WaitDone(int ms);

private:
    static void* Run(void* self);

    const std::string fUrl;
    CMutex fLock;
    CCond fDone;
    bool fFinished = false;
    int fResult = -1;
    std::vector<uint8_t> fBody;
};
