#pragma once

#include <cstdint>
#include <memory>

#include "foundation/CScheduledTask.h"

// A thread-safe priority queue of byte copies: a smaller priority leaves sooner, equal
// priorities keep their arrival order, kNoPriority appends at the tail. A bounded queue
// drops from the head when full. Close releases every waiting consumer.
class CQueue : public CScheduledTask {
public:
    static constexpr uint32_t kNoPriority = 0xFFFFFFFFu;

    explicit CQueue(int capacity = 0);
    ~CQueue() override;

    // Ignored when closed, or for a negative size or a null item with a positive size.
    void Add(const void* item, int size, uint32_t priority = kNoPriority);
    // The item's copy, or null when empty (wait false) or closed. Stores its size if asked.
    std::unique_ptr<uint8_t[]> Get(int* size, bool wait);

    int Length() const;
    bool IsClosed() const;
    void Clear();
    void Close();
    void Open();
    double GetMeanLength() const;
    int GetWaiterCount() const;  // consumers blocked in Get

protected:
    void RunSelf(int64_t elapsedMs) override;

private:
    struct Node;
    static constexpr int kMaxSpareNodes = 256;
    Node* NewNodeLocked();
    void FreeNodeLocked(Node* node);
    void ClearLocked();

    mutable CMutex fQueueLock;
    CCond fQueueCond;
    Node* fHead = nullptr;
    Node* fTail = nullptr;
    int fLength = 0;
    int fCapacity;
    bool fClosed = false;
    int fWaiters = 0;  // consumers blocked in Get
    Node* fSpareNodes = nullptr;
    int fSpareCount = 0;
    double fMeanLength = 0;
    double fMeanWeight = 0.9;
};
