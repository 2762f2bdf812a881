#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "session/Transport.h"

// What the backlog threw away to stay within its bounds.
struct backlog_drops_t {
    uint32_t frames = 0;     // whole video frames
    uint32_t datagrams = 0;  // their datagrams, and late fragments of frames already dropped
    uint64_t bytes = 0;
};

// The session's input queue, bounded: received datagrams wait here between the session thread
// and the main thread's drain. When the main thread falls behind, whole video frames go, the
// oldest first: when the queued bytes would pass the cap, and when a frame has waited longer
// than the age limit, so the pictures shown stay fresh. Every fragment of a dropped frame goes
// with it, including those still to arrive, so a frame is never half dropped; a frame the
// drain has begun to take is never dropped. Audio, chat,
// announcements and every other datagram are never dropped: they are small, and with no video
// left to drop they are kept beyond the cap.
//
// Add is called by the session thread, Take by the main thread; every method takes the lock.
class CInputBacklog {
public:
    static constexpr size_t kDefaultByteCap = 8u << 20;
    static constexpr int64_t kDefaultMaxAgeMs = 300;
    // Counted per queued datagram besides its bytes: the bookkeeping it costs.
    static constexpr size_t kEntryOverhead = 64;

    explicit CInputBacklog(size_t byteCap = kDefaultByteCap, int64_t maxAgeMs = kDefaultMaxAgeMs);
    CInputBacklog(const CInputBacklog&) = delete;
    CInputBacklog& operator=(const CInputBacklog&) = delete;

    // Queues the record's received bytes, stamped `nowMs`. False when it was not queued
    // (closed, or a fragment of a frame already dropped).
    bool Add(const transport_t& record, int64_t nowMs);
    // The oldest queued datagram into `out` (kind, length and bytes, as a transport record
    // holding only its received bytes); false when none is left. Video frames older than the
    // age limit are dropped on the way.
    bool Take(std::unique_ptr<uint8_t[]>& out, int& size, int64_t nowMs);

    size_t Length() const;  // datagrams queued
    size_t Bytes() const;   // as counted against the cap
    backlog_drops_t GetDrops() const;
    void Close();  // drops everything; later Adds are ignored
    // Updates and returns the running mean of the queued datagrams, once per drain.
    double SampleMeanLength();
    double GetMeanLength() const;

private:
    struct Entry {
        std::unique_ptr<uint8_t[]> bytes;  // null once dropped
        uint32_t size = 0;
        int64_t queuedMs = 0;
        uint32_t source = 0;  // video only: the sender and its frame number
        uint16_t frame = 0;
        bool video = false;
        bool lastFragment = false;
    };

    void DropFrameLocked(size_t index);
    bool DropOldestFrameLocked();
    void PopDeadLocked();
    bool StartedLocked(const Entry& entry) const;

    const size_t fByteCap;
    const int64_t fMaxAgeMs;
    mutable std::mutex fLock;
    std::deque<Entry> fEntries;
    size_t fLive = 0;
    size_t fBytes = 0;
    size_t fFirstVideo = 0;  // no live video entry before this index
    bool fClosed = false;
    // The frame last dropped of each sender, whose late fragments are dropped on arrival.
    std::unordered_map<uint32_t, uint16_t> fDroppedFrame;
    // The frame of each sender whose first fragments were taken: never dropped.
    std::unordered_map<uint32_t, uint16_t> fStarted;
    backlog_drops_t fDrops;
    double fMeanLength = 0;
};
