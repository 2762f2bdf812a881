/*
 * Keeps a process-wide list of repeaters that a pass walks by index, calling each one's SpendTime
 * with the list lock released. A removal during a pass leaves a null slot that the outermost pass
 * compacts away, and a list of running repeaters keeps a nested pass from entering one again. Wake
 * hands off to whatever handler the event loop installed.
 */
#include "foundation/CRepeater.h"

#include <algorithm>

CRepeater::~CRepeater() {
    StopRepeating();
}

void CRepeater::StartRepeating() {
    CRepeaterLoop::Main().Add(this);
}

void CRepeater::StopRepeating() {
    CRepeaterLoop::Main().Remove(this);
}

bool CRepeater::IsRepeating() const {
    return CRepeaterLoop::Main().Contains(this);
}

CRepeaterLoop& CRepeaterLoop::Main() {
    // Never destroyed: repeaters living in static storage may still leave it at exit.
    static CRepeaterLoop* loop = new CRepeaterLoop;
    return *loop;
}

void CRepeaterLoop::Add(CRepeater* repeater) {
    if (!repeater)
        return;
    std::lock_guard lock(fListLock);
    // A duplicate is refused here, so the single Remove in StopRepeating is enough to take a
    // repeater off.
    if (std::find(fRepeaters.begin(), fRepeaters.end(), repeater) != fRepeaters.end())
        return;
    fRepeaters.push_back(repeater);
}

void CRepeaterLoop::Remove(CRepeater* repeater) {
    std::lock_guard lock(fListLock);
    auto found = std::find(fRepeaters.begin(), fRepeaters.end(), repeater);
    if (found == fRepeaters.end())
        return;
    // During a pass the slot is emptied, not erased, so the pass's indexes stay valid.
    if (fPassDepth > 0)
        *found = nullptr;
    else
        fRepeaters.erase(found);
}

bool CRepeaterLoop::Contains(const CRepeater* repeater) const {
    if (!repeater)
        return false;
    std::lock_guard lock(fListLock);
    return std::find(fRepeaters.begin(), fRepeaters.end(), repeater) != fRepeaters.end();
}

size_t CRepeaterLoop::GetCount() const {
    std::lock_guard lock(fListLock);
    return size_t(std::count_if(fRepeaters.begin(), fRepeaters.end(),
                                [](const CRepeater* r) { return r != nullptr; }));
}

void CRepeaterLoop::RunPass() {
    size_t count;
    {
        std::lock_guard lock(fListLock);
        ++fPassDepth;
        // Counted once: repeaters added during the pass land past this count and first run on the
        // next pass, and since push_back may move the vector, each slot is read again under the
        // lock.
        count = fRepeaters.size();
    }
    for (size_t index = 0; index < count; ++index) {
        CRepeater* repeater;
        {
            std::lock_guard lock(fListLock);
            repeater = fRepeaters[index];
            if (!repeater ||
                std::find(fRunning.begin(), fRunning.end(), repeater) != fRunning.end())
                continue;
            fRunning.push_back(repeater);
        }
        // The repeater may destroy itself here; afterwards only its address is compared.
        repeater->SpendTime();
        std::lock_guard lock(fListLock);
        fRunning.erase(std::find(fRunning.begin(), fRunning.end(), repeater));
    }
    std::lock_guard lock(fListLock);
    // Only the outermost pass compacts, since nested passes still walk the same indexes.
    if (--fPassDepth == 0)
        Compact();
}

void CRepeaterLoop::Compact() {
    fRepeaters.erase(std::remove(fRepeaters.begin(), fRepeaters.end(), nullptr), fRepeaters.end());
}

void CRepeaterLoop::Wake() {
    std::function<void()> handler;
    {
        std::lock_guard lock(fWakeLock);
        // Copied so the handler runs outside the lock and may itself call SetWakeHandler.
        handler = fWakeHandler;
    }
    if (handler)
        handler();
}

void CRepeaterLoop::SetWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(fWakeLock);
    fWakeHandler = std::move(handler);
}
