#include "foundation/CQueue.h"

#include <cstring>

struct CQueue::Node {
    Node* next = nullptr;
    uint32_t priority = 0;
    int size = 0;
    std::unique_ptr<uint8_t[]> item;
};

CQueue::CQueue(int capacity) : CScheduledTask(1.0), fCapacity(capacity > 0 ? capacity : 0) {
    Start();
}

CQueue::~CQueue() {
    // Before the list goes, so the mean-length run cannot see it half destroyed.
    StopTask();
    CStMutex lock(fQueueLock);
    ClearLocked();
    while (fSpareNodes) {
        Node* next = fSpareNodes->next;
        delete fSpareNodes;
        fSpareNodes = next;
    }
}

void CQueue::Add(const void* item, int size, uint32_t priority) {
    if (size < 0 || (!item && size > 0))
        return;
    // The copy is made before taking the lock; only the node comes from under it.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(size)]);
    if (size > 0)
        std::memcpy(copy.get(), item, size_t(size));

    fQueueLock.Lock();
    if (fClosed) {
        fQueueLock.Unlock();
        return;
    }
    Node* added = NewNodeLocked();
    added->priority = priority;
    added->size = size;
    added->item = std::move(copy);
    if (!fHead) {
        fHead = fTail = added;
    } else if (priority == kNoPriority) {
        fTail->next = added;
        fTail = added;
    } else {
        // Before the first node of a strictly greater priority: equal ones keep arrival order.
        Node* before = nullptr;
        Node* after = fHead;
        while (after && after->priority <= priority) {
            before = after;
            after = after->next;
        }
        added->next = after;
        if (before)
            before->next = added;
        else
            fHead = added;
        if (!after)
            fTail = added;
    }
    ++fLength;
    // Full: drop from the head, the most urgent end.
    while (fCapacity > 0 && fLength > fCapacity) {
        Node* dropped = fHead;
        fHead = dropped->next;
        if (!fHead)
            fTail = nullptr;
        FreeNodeLocked(dropped);
        --fLength;
    }
    // Only a consumer blocked in Get can be waiting on this condition. Waking it after the
    // unlock spares it from blocking again at once on the lock this thread still holds.
    const bool wake = fWaiters > 0;
    fQueueLock.Unlock();
    if (wake)
        fQueueCond.Signal();
}

std::unique_ptr<uint8_t[]> CQueue::Get(int* size, bool wait) {
    CStMutex lock(fQueueLock);
    while (wait && !fHead && !fClosed) {
        ++fWaiters;
        fQueueLock.Wait(fQueueCond, 0);
        --fWaiters;
    }
    if (fClosed || !fHead)
        return nullptr;
    Node* taken = fHead;
    fHead = taken->next;
    if (!fHead)
        fTail = nullptr;
    --fLength;
    if (size)
        *size = taken->size;
    std::unique_ptr<uint8_t[]> item = std::move(taken->item);
    FreeNodeLocked(taken);
    return item;
}

int CQueue::Length() const {
    CStMutex lock(fQueueLock);
    return fLength;
}

bool CQueue::IsClosed() const {
    CStMutex lock(fQueueLock);
    return fClosed;
}

CQueue::Node* CQueue::NewNodeLocked() {
    Node* node = fSpareNodes;
    if (!node)
        return new Node;
    fSpareNodes = node->next;
    --fSpareCount;
    node->next = nullptr;
    return node;
}

void CQueue::FreeNodeLocked(Node* node) {
    node->item.reset();
    // Nodes are kept for reuse: allocating one per item on the producer's thread and freeing
    // it on the consumer's is what costs most in a busy hand-over.
    if (fSpareCount >= kMaxSpareNodes) {
        delete node;
        return;
    }
    node->next = fSpareNodes;
    fSpareNodes = node;
    ++fSpareCount;
}

void CQueue::ClearLocked() {
    while (fHead) {
        Node* next = fHead->next;
        FreeNodeLocked(fHead);
        fHead = next;
    }
    fTail = nullptr;
    fLength = 0;
}

void CQueue::Clear() {
    CStMutex lock(fQueueLock);
    if (!fClosed)
        ClearLocked();
    fQueueCond.Signal();
}

void CQueue::Close() {
    CStMutex lock(fQueueLock);
    ClearLocked();
    fClosed = true;
    fQueueCond.Signal();
}

void CQueue::Open() {
    CStMutex lock(fQueueLock);
    fClosed = false;
}

double CQueue::GetMeanLength() const {
    CStMutex lock(fQueueLock);
    return fMeanLength;
}

int CQueue::GetWaiterCount() const {
    CStMutex lock(fQueueLock);
    return fWaiters;
}

void CQueue::RunSelf(int64_t elapsedMs) {
    CStMutex lock(fQueueLock);
    fMeanLength = fLength * (1 - fMeanWeight) + fMeanWeight * fMeanLength;
}
