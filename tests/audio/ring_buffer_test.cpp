/*
 * Tests CRingBuffer position bookkeeping and its blocking and closing behaviour. SetPositions
 * places the read and write positions directly, so each table case starts from a chosen layout;
 * Write always reports the full count, and on overflow it moves the read position past overwritten
 * bytes. Equal positions read as empty, so a buffer of size n holds at most n - 1 unread bytes. A
 * blocking Read waits until the whole amount is there, and Close wakes it with -1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <numeric>
#include <vector>

#include "audio/CRingBuffer.h"

namespace {

// Describes one table case: the buffer size, the start positions, the write length, and the
// positions and unread count expected afterwards.
struct write_case_t {
    const char* name;
    int size;
    int readPos;
    int writePos;
    int writeBytes;
    int expectRead;
    int expectWrite;
    int expectAvailable;
};

// Positions after one write into a prepared buffer: wrap, and overflow discarding unread data.
const write_case_t kWriteCases[] = {
    {"fits before unread data", 10, 2, 8, 1, 2, 9, 7},
    {"wraps, read not strictly inside the second chunk", 10, 2, 8, 4, 2, 2, 0},
    {"second chunk passes unread data", 10, 2, 8, 5, 3, 3, 0},
    {"chunk reaching unread data moves read to its end", 10, 2, 0, 3, 3, 3, 0},
    {"chunk ending at storage end moves read to 0", 10, 7, 5, 5, 0, 0, 0},
    {"empty buffer, write wraps", 10, 6, 6, 6, 6, 2, 6},
    {"exactly fills up to the read position", 10, 2, 8, 3, 2, 1, 9},
    {"write larger than storage keeps its last bytes", 10, 0, 0, 25, 0, 5, 5},
};

TEST(RingBuffer, WritePositionsTable) {
    for (const auto& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        CRingBuffer ring;
        ASSERT_EQ(ring.Open(c.size, false), 0);
        // The buffer is placed straight into the case's layout without writing anything first.
        ring.SetPositions(c.readPos, c.writePos);
        std::vector<uint8_t> data(size_t(c.writeBytes), 0xAB);
        // Write reports every byte as written, even when it overwrites unread data or is larger
        // than the storage.
        EXPECT_EQ(ring.Write(data.data(), c.writeBytes), c.writeBytes);
        EXPECT_EQ(ring.GetReadPosition(), c.expectRead);
        EXPECT_EQ(ring.GetWritePosition(), c.expectWrite);
        EXPECT_EQ(ring.GetAvailable(), c.expectAvailable);
    }
}

TEST(RingBuffer, ReadsBackAcrossTheWrapInOrder) {
    CRingBuffer ring;
    ASSERT_EQ(ring.Open(10, false), 0);
    // With both positions at 7, six bytes occupy 7, 8 and 9, then wrap to 0, 1 and 2.
    ring.SetPositions(7, 7);
    const uint8_t in[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ring.Write(in, 6), 6);
    uint8_t out[8] = {};
    // Asking for 8 when only 6 are unread returns 6, because this buffer was opened non-blocking.
    EXPECT_EQ(ring.Read(out, 8), 6);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(in, in + 6));
    EXPECT_EQ(ring.Read(out, 8), 0);
}

TEST(RingBuffer, OverflowKeepsBytesWrittenAfterTheWrap) {
    // 6 unread bytes at 2..7; a 6-byte write fills 8..9, then 0..3 runs over the read
    // position, which moves to the end of that chunk: the buffer then reads as empty.
    CRingBuffer ring;
    ASSERT_EQ(ring.Open(10, false), 0);
    ring.SetPositions(2, 2);
    const uint8_t old[6] = {10, 11, 12, 13, 14, 15};
    ASSERT_EQ(ring.Write(old, 6), 6);  // positions 2..7
    const uint8_t fresh[6] = {20, 21, 22, 23, 24, 25};
    ASSERT_EQ(ring.Write(fresh, 6), 6);  // 8..9, then 0..3
    EXPECT_EQ(ring.GetReadPosition(), 4);
    EXPECT_EQ(ring.GetWritePosition(), 4);
    uint8_t out[10] = {};
    EXPECT_EQ(ring.Read(out, 10), 0);  // equal positions read as empty
}

TEST(RingBuffer, NonBlockingReadOfEmptyBufferReturnsZero) {
    CRingBuffer ring;
    ASSERT_EQ(ring.Open(16, false), 0);
    uint8_t out[4];
    // A zero-length read returns 0 as well.
    EXPECT_EQ(ring.Read(out, 4), 0);
    EXPECT_EQ(ring.Read(out, 0), 0);
}

TEST(RingBuffer, ClosedBufferRefusesBothWays) {
    CRingBuffer ring;
    uint8_t byte = 0;
    // Before Open both directions fail with -1, and Close brings the buffer back to that state.
    EXPECT_EQ(ring.Write(&byte, 1), -1);
    EXPECT_EQ(ring.Read(&byte, 1), -1);
    ASSERT_EQ(ring.Open(4, false), 0);
    ring.Close();
    EXPECT_EQ(ring.Write(&byte, 1), -1);
    EXPECT_EQ(ring.Read(&byte, 1), -1);
}

TEST(RingBuffer, OpenDiscardsContent) {
    CRingBuffer ring;
    ASSERT_EQ(ring.Open(8, false), 0);
    const uint8_t in[3] = {1, 2, 3};
    ring.Write(in, 3);
    // Reopening resets the positions, so the 3 bytes written earlier are no longer available.
    ASSERT_EQ(ring.Open(8, false), 0);
    EXPECT_EQ(ring.GetAvailable(), 0);
}

TEST(RingBuffer, BlockingReadWaitsForTheWholeAmount) {
    CRingBuffer ring;
    ASSERT_EQ(ring.Open(1000, true), 0);
    std::vector<uint8_t> first(300), second(180);
    // As uint8_t the counts wrap: first ends with 299 % 256 = 43 and second starts at 44, so all
    // 480 bytes form one unbroken sequence.
    std::iota(first.begin(), first.end(), 0);
    std::iota(second.begin(), second.end(), 44);
    ring.Write(first.data(), 300);
    auto reader = std::async(std::launch::async, [&] {
        std::vector<uint8_t> out(480);
        const int got = ring.Read(out.data(), 480);
        return std::make_pair(got, out);
    });
    ring.Write(second.data(), 180);
    const auto [got, out] = reader.get();
    ASSERT_EQ(got, 480);
    EXPECT_EQ(out[299], first[299]);
    // Byte 300 is the first byte of the second write, which shows the read waited for it instead
    // of returning after 300.
    EXPECT_EQ(out[300], second[0]);
}

TEST(RingBuffer, CloseReleasesABlockedReaderWithMinusOne) {
    CRingBuffer ring;
    ASSERT_EQ(ring.Open(1000, true), 0);
    std::vector<uint8_t> some(300, 1);
    ring.Write(some.data(), 300);
    std::promise<void> started;
    auto reader = std::async(std::launch::async, [&] {
        started.set_value();
        std::vector<uint8_t> out(480);
        return ring.Read(out.data(), 480);
    });
    started.get_future().wait();
    // The reader may still be starting or already waiting when Close runs; Read returns -1 on a
    // closed buffer either way.
    ring.Close();
    EXPECT_EQ(reader.get(), -1);
}

}  // namespace
