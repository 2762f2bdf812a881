/*
 * Implements the bounded input queue. Add classifies a record as a video fragment or not before
 * taking the lock. Under the lock it refuses late fragments of a dropped frame, evicts whole
 * unstarted video frames oldest first until the new datagram fits, and appends a copy. Take hands
 * entries out front first, skipping holes left by dropped entries and discarding stale frames not
 * yet begun. Dropped entries stay in the deque with null bytes, so indices into it stay valid
 * while a frame is removed. fFirstVideo lets eviction skip the leading run with no live video.
 */
#include "session/CInputBacklog.h"

#include <algorithm>
#include <cstring>

#include "session/KorvanaHeader.h"
#include "session/WireBytes.h"

namespace {

// Offset of the frame number inside a video datagram's received bytes.
constexpr size_t kVideoFrameNumberOffset = 30;

}  // namespace

CInputBacklog::CInputBacklog(size_t byteCap, int64_t maxAgeMs)
    : fByteCap(byteCap), fMaxAgeMs(maxAgeMs) {}

bool CInputBacklog::Add(const transport_t& record, int64_t nowMs) {
    const size_t used = TransportUsedSize(record);
    Entry entry;
    entry.size = uint32_t(used);
    entry.queuedMs = nowMs;
    // Bytes received after the transport record's own fields; the same length the wire parsing
    // below must stay within.
    const size_t length = used - offsetof(transport_t, data);
    // Only protocol datagrams longer than 32 bytes can hold the frame number at offset 30. Shorter
    // ones and RTP records stay non-video, which eviction never touches.
    if (record.kind == kTransportProtocol && length > kVideoFrameNumberOffset + 2) {
        const uint16_t type = wire::GetU16(record.data + kHdrDataType) & kDataTypeMask;
        if (type == kDataTypeVideo) {
            entry.video = true;
            entry.source = wire::GetAddress(record.data + kHdrSrcAddress);
            entry.frame = wire::GetU16(record.data + kVideoFrameNumberOffset);
            // The last fragment ends a frame: DropFrameLocked stops there, and Take clears the
            // sender's started frame on it.
            entry.lastFragment = wire::GetU16(record.data + kHdrMessage) == kMessageLastFragment;
        }
    }

    // Parsing is done before this point, so the lock covers only queue state shared with Take.
    std::lock_guard lock(fLock);
    if (fClosed)
        return false;
    if (entry.video) {
        const auto dropped = fDroppedFrame.find(entry.source);
        // A late fragment of the frame last dropped for this sender is refused and counted, so
        // that frame never comes out half. Only the most recent dropped frame per sender is
        // remembered.
        if (dropped != fDroppedFrame.end() && dropped->second == entry.frame) {
            ++fDrops.datagrams;
            fDrops.bytes += used;
            return false;
        }
    }
    // Evicts one frame per pass until the datagram and its 64-byte overhead fit. With the 8 MiB
    // cap (8,388,608), 8,388,100 counted and a 500-byte record, 8,388,664 is over, so one frame
    // goes. The loop ends when no unstarted frame is left, and the datagram is then queued over
    // the cap.
    while (fBytes + used + kEntryOverhead > fByteCap && DropOldestFrameLocked()) {
    }
    // The frame of this very fragment may just have gone.
    if (entry.video) {
        const auto dropped = fDroppedFrame.find(entry.source);
        if (dropped != fDroppedFrame.end() && dropped->second == entry.frame) {
            ++fDrops.datagrams;
            fDrops.bytes += used;
            return false;
        }
    }
    // Copies only the used part of the record, not the whole transport_t.
    entry.bytes = std::make_unique_for_overwrite<uint8_t[]>(used);
    std::memcpy(entry.bytes.get(), &record, used);
    fEntries.push_back(std::move(entry));
    ++fLive;
    fBytes += used + kEntryOverhead;
    return true;
}

bool CInputBacklog::Take(std::unique_ptr<uint8_t[]>& out, int& size, int64_t nowMs) {
    std::lock_guard lock(fLock);
    for (;;) {
        // Holes are removed first so that `head` is always a live entry.
        PopDeadLocked();
        if (fEntries.empty())
            return false;
        Entry& head = fEntries.front();
        // A stale frame is dropped whole from the front (index 0), unless its sender's delivery of
        // it has begun. The loop then starts over on the new front.
        if (head.video && nowMs - head.queuedMs > fMaxAgeMs && !StartedLocked(head)) {
            DropFrameLocked(0);
            continue;
        }
        if (head.video) {
            // A frame once begun is delivered to its end, or the fragments already taken
            // were wasted.
            if (head.lastFragment)
                fStarted.erase(head.source);
            else
                fStarted[head.source] = head.frame;
        }
        out = std::move(head.bytes);
        size = int(head.size);
        fBytes -= head.size + kEntryOverhead;
        --fLive;
        fEntries.pop_front();
        // Popping the front shifts every index down by one, so the hint follows.
        if (fFirstVideo > 0)
            --fFirstVideo;
        return true;
    }
}

void CInputBacklog::PopDeadLocked() {
    while (!fEntries.empty() && !fEntries.front().bytes) {
        fEntries.pop_front();
        if (fFirstVideo > 0)
            --fFirstVideo;
    }
}

bool CInputBacklog::StartedLocked(const Entry& entry) const {
    const auto started = fStarted.find(entry.source);
    return started != fStarted.end() && started->second == entry.frame;
}

bool CInputBacklog::DropOldestFrameLocked() {
    size_t firstVideo = fEntries.size();
    // Scanning starts at the hint. It records the lowest index of any live video entry, started or
    // not, and the size when there is none, so the next scan starts there.
    for (size_t i = fFirstVideo; i < fEntries.size(); ++i) {
        const Entry& entry = fEntries[i];
        if (!entry.bytes || !entry.video)
            continue;
        firstVideo = std::min(firstVideo, i);
        // A started frame is skipped; a later frame, of this or another sender, may be dropped
        // instead.
        if (StartedLocked(entry))
            continue;
        fFirstVideo = firstVideo;
        DropFrameLocked(i);
        return true;
    }
    fFirstVideo = firstVideo;
    return false;
}

void CInputBacklog::DropFrameLocked(size_t index) {
    const uint32_t source = fEntries[index].source;
    const uint16_t frame = fEntries[index].frame;
    // Remembered so that Add refuses this frame's fragments that arrive later.
    fDroppedFrame[source] = frame;
    ++fDrops.frames;
    // The fragments of one frame are queued close together and end with the last fragment.
    for (size_t i = index; i < fEntries.size(); ++i) {
        Entry& entry = fEntries[i];
        if (!entry.bytes || !entry.video || entry.source != source || entry.frame != frame)
            continue;
        entry.bytes.reset();
        fBytes -= entry.size + kEntryOverhead;
        --fLive;
        ++fDrops.datagrams;
        fDrops.bytes += entry.size;
        if (entry.lastFragment)
            break;
    }
}

size_t CInputBacklog::Length() const {
    std::lock_guard lock(fLock);
    return fLive;
}

size_t CInputBacklog::Bytes() const {
    std::lock_guard lock(fLock);
    return fBytes;
}

backlog_drops_t CInputBacklog::GetDrops() const {
    std::lock_guard lock(fLock);
    return fDrops;
}

void CInputBacklog::Close() {
    std::lock_guard lock(fLock);
    fClosed = true;
    fEntries.clear();
    fLive = 0;
    fBytes = 0;
    fFirstVideo = 0;
    fDroppedFrame.clear();
    fStarted.clear();
}

double CInputBacklog::SampleMeanLength() {
    std::lock_guard lock(fLock);
    // Moving average with weight 0.1: from 0 with 10 queued it becomes 1.0, then 1.9 on the next
    // sample.
    fMeanLength = 0.9 * fMeanLength + 0.1 * double(fLive);
    return fMeanLength;
}

double CInputBacklog::GetMeanLength() const {
    std::lock_guard lock(fLock);
    return fMeanLength;
}
