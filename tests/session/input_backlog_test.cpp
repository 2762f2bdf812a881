#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "session/CInputBacklog.h"
#include "session/KorvanaHeader.h"
#include "session/WireBytes.h"

namespace {

// A received protocol datagram of `size` bytes: its data type, sender, and for video the frame
// number and whether it is the frame's last fragment.
transport_t Datagram(uint16_t type, char sender, size_t size, uint16_t frame = 0,
                     bool last = false) {
    transport_t record;
    record.kind = kTransportProtocol;
    record.length = int32_t(size);
    korvana_hdr_t header;
    header.src_address = inet_addr(("10.0.0." + std::to_string(int(sender))).c_str());
    header.data_type = type == kDataTypeVideo ? 0x80C8 : type;
    header.length = uint16_t(size);
    header.message = last ? kMessageLastFragment : 0;
    EncodeHeader(header, record.data);
    if (type == kDataTypeVideo)
        wire::PutU16(record.data + 30, frame);
    return record;
}

transport_t Video(char sender, uint16_t frame, bool last, size_t size = 1000) {
    return Datagram(kDataTypeVideo, sender, size, frame, last);
}

// What a taken record is, as "<type>:<sender>[/<frame>]".
std::string Describe(const uint8_t* item) {
    const uint8_t* data = item + offsetof(transport_t, data);
    const uint16_t type = wire::GetU16(data + kHdrDataType) & kDataTypeMask;
    const uint32_t sender = ntohl(wire::GetAddress(data + kHdrSrcAddress)) & 0xFF;
    std::string text = std::to_string(type) + ":" + std::to_string(sender);
    if (type == kDataTypeVideo)
        text += "/" + std::to_string(wire::GetU16(data + 30));
    return text;
}

std::vector<std::string> TakeAll(CInputBacklog& backlog, int64_t nowMs = 0) {
    std::vector<std::string> taken;
    std::unique_ptr<uint8_t[]> item;
    int size = 0;
    while (backlog.Take(item, size, nowMs))
        taken.push_back(Describe(item.get()));
    return taken;
}

constexpr size_t kEntry = CInputBacklog::kEntryOverhead;
size_t Cost(const transport_t& record) {
    return TransportUsedSize(record) + kEntry;
}

// Over the cap, the oldest whole video frame goes, with every one of its queued fragments;
// audio, chat, announcements and other kinds are never dropped, even when no video is left.
TEST(InputBacklog, OverTheCapTheOldestWholeFrameGoesAndNothingElse) {
    struct Case {
        const char* what;
        std::vector<transport_t> queued;  // in arrival order; the last one overflows
        std::vector<std::string> left;
        uint32_t frames, datagrams;
    };
    const transport_t audio = Datagram(kDataTypeAudio, 9, 500);
    const transport_t chat = Datagram(kDataTypeChat, 9, 300);
    const transport_t announcement = Datagram(kDataTypeOpenContinue, 9, 400);
    const Case cases[] = {
        {"two frames of one sender: the first goes whole",
         {Video(1, 10, false), Video(1, 10, true), Video(1, 11, false), Video(1, 11, true),
          Video(1, 12, true)},
         {"200:1/11", "200:1/11", "200:1/12"},
         1,
         2},
        {"interleaved senders: only the oldest frame's fragments go",
         {Video(1, 10, false), Video(2, 20, false), Video(1, 10, true), Video(2, 20, true),
          Video(3, 30, true)},
         {"200:2/20", "200:2/20", "200:3/30"},
         1,
         2},
        {"audio, chat and announcements stay; the video between them goes",
         {audio, Video(1, 10, false), chat, Video(1, 10, true), announcement, audio},
         {"3:9", "257:9", "101:9", "3:9"},
         1,
         2},
        {"no video to drop: kept beyond the cap",
         {audio, chat, announcement, audio, chat},
         {"3:9", "257:9", "101:9", "3:9", "257:9"},
         0,
         0},
    };
    for (const Case& c : cases) {
        size_t all = 0;
        for (const transport_t& record : c.queued)
            all += Cost(record);
        // Room for everything but the last record.
        CInputBacklog backlog(all - 1, 1'000'000);
        for (const transport_t& record : c.queued)
            backlog.Add(record, 0);
        EXPECT_EQ(TakeAll(backlog), c.left) << c.what;
        EXPECT_EQ(backlog.GetDrops().frames, c.frames) << c.what;
        EXPECT_EQ(backlog.GetDrops().datagrams, c.datagrams) << c.what;
        EXPECT_EQ(backlog.Bytes(), 0u) << c.what;
    }
}

// Fragments of a dropped frame that arrive afterwards are dropped too: what reaches the
// decoder is never part of a frame the queue shed.
TEST(InputBacklog, LateFragmentsOfADroppedFrameAreDroppedOnArrival) {
    CInputBacklog backlog(3 * Cost(Video(1, 10, false)), 1'000'000);
    backlog.Add(Video(1, 10, false), 0);
    backlog.Add(Video(2, 20, false), 0);
    backlog.Add(Video(2, 20, true), 0);
    backlog.Add(Video(3, 30, true), 0);  // over the cap: frame 1/10 goes
    EXPECT_FALSE(backlog.Add(Video(1, 10, false), 0));
    EXPECT_FALSE(backlog.Add(Video(1, 10, true), 0));
    EXPECT_EQ(TakeAll(backlog), (std::vector<std::string>{"200:2/20", "200:2/20", "200:3/30"}));
    EXPECT_TRUE(backlog.Add(Video(1, 11, true), 0));  // the next frame is welcome
    EXPECT_EQ(TakeAll(backlog), (std::vector<std::string>{"200:1/11"}));
    EXPECT_EQ(backlog.GetDrops().frames, 1u);
    EXPECT_EQ(backlog.GetDrops().datagrams, 3u);
}

// A frame whose first fragments the drain already took is finished, not dropped: the next
// frame goes instead, and the begun one stays even when it is stale.
TEST(InputBacklog, AFrameTheDrainHasBegunIsNeverDropped) {
    CInputBacklog backlog(2 * Cost(Video(1, 10, false)), 300);
    backlog.Add(Video(1, 10, false), 0);
    std::unique_ptr<uint8_t[]> item;
    int size = 0;
    ASSERT_TRUE(backlog.Take(item, size, 0));
    backlog.Add(Video(1, 10, false), 0);
    backlog.Add(Video(1, 11, true), 0);
    backlog.Add(Video(1, 10, true), 0);  // over the cap: 1/11 goes, not the rest of 1/10
    EXPECT_EQ(TakeAll(backlog, 1000), (std::vector<std::string>{"200:1/10", "200:1/10"}));
    EXPECT_EQ(backlog.GetDrops().frames, 1u);
}

// A frame that waited longer than the age limit is dropped whole when the drain reaches it,
// so the pictures shown stay fresh; datagrams of other kinds are taken however old.
TEST(InputBacklog, StaleFramesAreDroppedWholeAtTheHead) {
    CInputBacklog backlog(1 << 20, 300);
    backlog.Add(Video(1, 10, false), 0);
    backlog.Add(Datagram(kDataTypeChat, 9, 100), 0);
    backlog.Add(Video(1, 10, true), 100);
    backlog.Add(Video(1, 11, false), 500);
    backlog.Add(Video(1, 11, true), 500);
    EXPECT_EQ(TakeAll(backlog, 700), (std::vector<std::string>{"257:9", "200:1/11", "200:1/11"}));
    EXPECT_EQ(backlog.GetDrops().frames, 1u);
    EXPECT_EQ(backlog.GetDrops().datagrams, 2u);
}

TEST(InputBacklog, ClosedTakesNothingAndKeepsRecordsWhole) {
    CInputBacklog backlog;
    transport_t record = Datagram(kDataTypeChat, 9, 120);
    record.data[119] = 0xAB;
    backlog.Add(record, 0);
    std::unique_ptr<uint8_t[]> item;
    int size = 0;
    ASSERT_TRUE(backlog.Take(item, size, 0));
    EXPECT_EQ(size_t(size), TransportUsedSize(record));
    EXPECT_EQ(std::memcmp(item.get(), &record, size_t(size)), 0);
    backlog.Add(record, 0);
    backlog.Close();
    EXPECT_FALSE(backlog.Take(item, size, 0));
    EXPECT_FALSE(backlog.Add(record, 0));
    EXPECT_EQ(backlog.Length(), 0u);
}

// The session thread adds while the main thread takes (run under ThreadSanitizer too): every
// chat datagram arrives once and in order, and every frame arrives whole or not at all.
TEST(InputBacklog, ReceiverAndDrainOnTwoThreads) {
    constexpr int kFrames = 4000;
    CInputBacklog backlog(64 * 1024, 1'000'000);
    std::thread receiver([&] {
        for (int f = 0; f < kFrames; ++f) {
            backlog.Add(Video(1, uint16_t(f), false), 0);
            backlog.Add(Video(1, uint16_t(f), true), 0);
            transport_t chat = Datagram(kDataTypeChat, 9, 60);
            wire::PutU32(chat.data + 40, uint32_t(f));
            backlog.Add(chat, 0);
        }
    });
    std::vector<uint32_t> chats;
    std::vector<int> fragments(kFrames, 0);
    std::unique_ptr<uint8_t[]> item;
    int size = 0;
    while (chats.size() < size_t(kFrames) || backlog.Length() > 0) {
        if (!backlog.Take(item, size, 0)) {
            std::this_thread::yield();
            continue;
        }
        const uint8_t* data = item.get() + offsetof(transport_t, data);
        if ((wire::GetU16(data + kHdrDataType) & kDataTypeMask) == kDataTypeChat)
            chats.push_back(wire::GetU32(data + 40));
        else
            ++fragments[wire::GetU16(data + 30)];
    }
    receiver.join();
    for (int f = 0; f < kFrames; ++f) {
        ASSERT_EQ(chats[size_t(f)], uint32_t(f));
        ASSERT_TRUE(fragments[size_t(f)] == 0 || fragments[size_t(f)] == 2) << f;
    }
    EXPECT_EQ(backlog.GetDrops().datagrams, 2 * backlog.GetDrops().frames);
}

}  // namespace
