/*
 * Tests the chat transport by wiring two `ChatEnd` instances, alice and bob. Each has its own
 * roster, fake context, recording sink and queue of outgoing datagrams. The transport gets three
 * callbacks: one appends each datagram and its priority to `sent`, one builds a header from the
 * end's own address for a type, and one returns the nickname. `DeliverTo` hands queued datagrams
 * to the other end, so a test can lose datagrams by editing `sent` first. A fake clock installed
 * in SetUp drives the report timing and expiry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/WireBytes.h"
#include "session/engine/AuxItems.h"
#include "session/engine/CChatTransport.h"
#include "session/engine/IChatSink.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"

using ::testing::ElementsAre;

namespace {

struct Shown {
    std::string line;
};

class RecordingChatSink : public IChatSink {
public:
    std::vector<std::string> lines;
    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override {
        lines.push_back("sent " + Describe(sender, recipient, text));
    }
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override {
        lines.push_back("got " + Describe(sender, recipient, text));
    }

private:
    // The recipient is bracketed whenever present, even when empty, which is how bob's line for a
    // private message reads "-> []".
    static std::string Describe(std::string_view sender, std::optional<std::string_view> recipient,
                                std::string_view text) {
        std::string line(sender);
        if (recipient)
            line += " -> [" + std::string(*recipient) + "]";
        return line + ": " + std::string(text);
    }
};

struct Sent {
    std::vector<uint8_t> datagram;
    uint32_t priority;
};

// One end of a chat: a roster that knows the other end, a transport, and what it queued.
struct ChatEnd {
    // `transport` is declared last, so the roster, context, sink and `sent` it refers to exist
    // before it is built. The callbacks capture `this`, so each end is held by unique_ptr and
    // never moved. The uptime becomes the first item number: alice's first item is 5000.
    ChatEnd(const char* ownAddress, const char* nick, uint32_t uptime)
        : address(Addr(ownAddress)),
          nickname(nick),
          transport(roster, context, sink,
                    {[this](std::span<const uint8_t> d, uint32_t priority) {
                         sent.push_back({{d.begin(), d.end()}, priority});
                     },
                     [this](uint16_t type) {
                         korvana_hdr_t h;
                         BuildHeader(&h, {7000, address, 9}, kKorvanaPort, 0, type);
                         return h;
                     },
                     [this] { return nickname; }},
                    uptime) {}

    // Everything queued so far, as the other end receives it.
    void DeliverTo(ChatEnd& other) {
        for (const Sent& s : sent) {
            const uint16_t type = wire::GetU16(s.datagram.data() + kHdrDataType);
            if (type == kDataTypeChat)
                other.transport.DoChatMessage(s.datagram);
            else
                other.transport.DoSupervisor(s.datagram);
        }
        sent.clear();
    }

    uint32_t address;
    std::string nickname;
    FakeRosterContext context;
    RecordingRosterObserver observer;
    CClientList roster{context};
    RecordingChatSink sink;
    std::deque<Sent> sent;
    CChatTransport transport;
};

class ChatTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is installed before the transports are built, and each roster learns the other
        // end so that senders are known.
        SetClock(&clock);
        alice = std::make_unique<ChatEnd>("10.0.0.1", "alice", 5000);
        bob = std::make_unique<ChatEnd>("10.0.0.2", "bob", 9000);
        alice->roster.UpdateClient(Record({"10.0.0.2", "bob"}));
        bob->roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    }
    // Both ends are destroyed before the clock is removed, so nothing touches a cleared clock.
    void TearDown() override {
        alice.reset();
        bob.reset();
        SetClock(nullptr);
    }

    CClient* BobAtAlice() { return alice->roster.FindClient(Addr("10.0.0.2"), false); }

    CFakeClock clock;
    std::unique_ptr<ChatEnd> alice;
    std::unique_ptr<ChatEnd> bob;
};

// One public message gives three copies at priority 3000 with status 0, 1, 1. Each copy carries
// item number 5000. The size 58 + 1 + 5 + 9 is 58 header bytes, one name-length byte, "alice" and
// "hello all".
TEST_F(ChatTransportTest, PublicMessageIsSentThreeTimesAndShownOnce) {
    alice->transport.SendChat(nullptr, "hello all");
    ASSERT_EQ(alice->sent.size(), 3u);
    std::vector<int> status;
    for (const Sent& s : alice->sent) {
        EXPECT_EQ(s.priority, 3000u);
        status.push_back(s.datagram[kItemStatus]);
        EXPECT_EQ(wire::GetU16(s.datagram.data() + kHdrDestKind), kDestEverybody);
        EXPECT_EQ(wire::GetU32(s.datagram.data() + kItemNumber), 5000u);
        EXPECT_EQ(s.datagram.size(), 58u + 1 + 5 + 9);
    }
    EXPECT_THAT(status, ElementsAre(0, 1, 1));
    alice->DeliverTo(*bob);
    EXPECT_THAT(bob->sink.lines, ElementsAre("got alice: hello all"));
    EXPECT_THAT(alice->sink.lines, ElementsAre("sent alice: hello all"));
    EXPECT_TRUE(bob->sent.empty());  // public messages are not acknowledged
}

// A line longer than one datagram carries arrives whole, as several lines: cut after a space
// near the end of the room, or at the room when a word is longer than half of it.
TEST_F(ChatTransportTest, ALongLineArrivesWholeInSeveralLines) {
    // 1408 is 1472 − 58 − 6: the largest datagram, less the header and the length byte with
    // "alice".
    const size_t room = ChatTextRoom(alice->nickname.size());  // 1408 beside "alice"
    struct Case {
        const char* name;
        std::string text;
        std::vector<size_t> pieces;
    };
    std::string words;
    // The text is 1999 bytes of repeated "word ". The first piece ends just after the last space
    // within the room, and the rest goes in the second.
    while (words.size() < 1999)
        words += "word ";
    words.resize(1999);
    const size_t lastSpace = words.substr(0, room).find_last_of(' ');
    const Case cases[] = {
        {"fits exactly", std::string(room, 'x'), {room}},
        {"one byte over", std::string(room + 1, 'x'), {room, 1}},
        {"words", words, {lastSpace + 1, 1999 - lastSpace - 1}},
        {"three rooms", std::string(3 * room, 'y'), {room, room, room}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alice->sink.lines.clear();
        bob->sink.lines.clear();
        alice->transport.SendChat(nullptr, c.text);
        // Every piece is queued three times, like a single message.
        ASSERT_EQ(alice->sent.size(), 3 * c.pieces.size());
        alice->DeliverTo(*bob);
        ASSERT_EQ(bob->sink.lines.size(), c.pieces.size());
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string& line = bob->sink.lines[i];
            const std::string text = line.substr(line.find(": ") + 2);
            EXPECT_EQ(text.size(), c.pieces[i]);
            joined += text;
        }
        EXPECT_EQ(joined, c.text);
    }
}

// A private message is addressed to bob's participant address and carries the negated number
// −5000. Its three copies are byte-for-byte equal.
TEST_F(ChatTransportTest, PrivateMessageIsAcknowledgedEveryTimeAndShownOnce) {
    alice->transport.SendChat(BobAtAlice(), "psst");
    ASSERT_EQ(alice->sent.size(), 3u);
    const std::vector<uint8_t>& first = alice->sent.front().datagram;
    EXPECT_EQ(wire::GetU16(first.data() + kHdrDestKind), kDestParticipant);
    EXPECT_EQ(wire::GetAddress(first.data() + kHdrDestAddress), Addr("10.0.0.2"));
    EXPECT_EQ(int32_t(wire::GetU32(first.data() + kItemNumber)), -5000);
    EXPECT_EQ(alice->sent[2].datagram, first);  // private copies are identical

    alice->DeliverTo(*bob);
    EXPECT_THAT(bob->sink.lines, ElementsAre("got alice -> []: psst"));
    EXPECT_THAT(alice->sink.lines, ElementsAre("sent alice -> [bob]: psst"));
    // Bob acknowledges each copy, yet shows the text only once. Each acknowledgement is kAckSize
    // bytes, carries −5000 at offset 34, goes back to alice and has priority 4000.
    ASSERT_EQ(bob->sent.size(), 3u);
    for (const Sent& ack : bob->sent) {
        EXPECT_EQ(ack.datagram.size(), kAckSize);
        EXPECT_EQ(ack.datagram[28], kSupervisorAck);
        EXPECT_EQ(int32_t(wire::GetU32(ack.datagram.data() + 34)), -5000);
        EXPECT_EQ(wire::GetAddress(ack.datagram.data() + kHdrDestAddress), Addr("10.0.0.1"));
        EXPECT_EQ(ack.priority, 4000u);
    }
}

// A filtered sender's text is never shown. The three copies of its private message are still
// acknowledged, and the public "hi" yields nothing from bob.
TEST_F(ChatTransportTest, FilteredSenderIsDroppedButItsPrivateMessageAcknowledged) {
    bob->context.filtered.insert("alice");
    alice->transport.SendChat(BobAtAlice(), "psst");
    alice->transport.SendChat(nullptr, "hi");
    alice->DeliverTo(*bob);
    EXPECT_TRUE(bob->sink.lines.empty());
    EXPECT_EQ(bob->sent.size(), 3u);
}

TEST_F(ChatTransportTest, AHoleIsReportedAndFilledByRetransmission) {
    alice->transport.SendChat(nullptr, "one");    // 5000
    alice->transport.SendChat(nullptr, "two");    // 5001: lost on the way
    alice->transport.SendChat(nullptr, "three");  // 5002
    // All three copies of item 5001 are removed before delivery, so bob sees a gap between 5000
    // and 5002.
    std::deque<Sent> all = std::move(alice->sent);
    alice->sent.clear();
    for (const Sent& s : all) {
        if (wire::GetU32(s.datagram.data() + kItemNumber) != 5001u)
            alice->sent.push_back(s);
    }
    alice->DeliverTo(*bob);
    EXPECT_THAT(bob->sink.lines, ElementsAre("got alice: one", "got alice: three"));

    // The report is due after ten seconds, so 10.1 s is just past that. Byte 29 of the report
    // holds the entry count.
    clock.AdvanceMillis(10'100);  // the next report is due
    alice->transport.SendAvailableItemReport();
    ASSERT_EQ(alice->sent.size(), 1u);
    EXPECT_EQ(alice->sent.front().datagram[29], 3);  // three items advertised
    alice->DeliverTo(*bob);

    // Bob asks only for the missing number, 5001, at offset 30 of the hole report.
    ASSERT_EQ(bob->sent.size(), 1u);  // exactly one hole, for 5001
    const std::vector<uint8_t>& hole = bob->sent.front().datagram;
    EXPECT_EQ(hole.size(), kHoleReportSize);
    EXPECT_EQ(wire::GetU32(hole.data() + 30), 5001u);
    EXPECT_EQ(bob->transport.GetItemsRequested(), 1u);
    bob->DeliverTo(*alice);

    // The lost item is resent to bob alone, with status 1, and is shown after "three" in arrival
    // order.
    ASSERT_EQ(alice->sent.size(), 1u);  // the retransmission, addressed to bob
    const std::vector<uint8_t>& again = alice->sent.front().datagram;
    EXPECT_EQ(wire::GetU16(again.data() + kHdrDestKind), kDestParticipant);
    EXPECT_EQ(again[kItemStatus], 1);
    EXPECT_EQ(alice->transport.GetRetransmissions(), 1u);
    alice->DeliverTo(*bob);
    EXPECT_THAT(bob->sink.lines,
                ElementsAre("got alice: one", "got alice: three", "got alice: two"));

    // Advertised afterwards as retransmitted.
    clock.AdvanceMillis(10'100);
    alice->transport.SendAvailableItemReport();
    std::vector<int> statuses;
    const std::vector<uint8_t>& report = alice->sent.front().datagram;
    // Entries are 16 bytes from offset 30, with the status at entry offset 12. Only the resent
    // item 5001 reads 1.
    for (int i = 0; i < report[29]; ++i)
        statuses.push_back(wire::GetU16(report.data() + 30 + 16 * i + 12));
    EXPECT_THAT(statuses, ElementsAre(0, 1, 0));
}

// Bob has never received an item from alice, so an advertised 5000 and 5001 are not treated as
// holes.
TEST_F(ChatTransportTest, NoHoleReportsBeforeTheFirstItemFromASender) {
    alice->transport.SendChat(nullptr, "one");
    alice->transport.SendChat(nullptr, "two");
    alice->sent.clear();  // bob got nothing
    clock.AdvanceMillis(10'100);
    alice->transport.SendAvailableItemReport();
    alice->DeliverTo(*bob);
    EXPECT_TRUE(bob->sent.empty());
}

// Before ten seconds no report is sent. After 31 s the item has expired and left the store, so the
// due report is empty and is not sent.
TEST_F(ChatTransportTest, ReportsWaitTenSecondsAndStoredItemsExpire) {
    alice->transport.SendChat(nullptr, "one");
    alice->sent.clear();
    alice->transport.SendAvailableItemReport();
    EXPECT_TRUE(alice->sent.empty());  // not due yet
    clock.AdvanceMillis(31'000);
    alice->transport.SendAvailableItemReport();
    EXPECT_TRUE(alice->sent.empty());  // due, but the message expired
    EXPECT_EQ(alice->transport.GetStore().GetCount(), 0);
}

// Malformed and foreign chat datagrams are dropped; a private one is still acknowledged
// as soon as its sender is known.
TEST_F(ChatTransportTest, MalformedChatItems) {
    alice->transport.SendChat(BobAtAlice(), "psst");
    const std::vector<uint8_t> good = alice->sent.front().datagram;
    alice->sent.clear();

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        size_t acks;
    };
    const Case cases[] = {
        {"name longer than the segment", [](auto& d) { d[kChatPayloadOffset] = 200; }, 1},
        {"empty segment", [](auto& d) { wire::PutU16(d.data() + kItemSegmentLength, 0); }, 1},
        {"segment past length", [](auto& d) { wire::PutU16(d.data() + kItemSegmentLength, 500); },
         0},
        {"foreign type", [](auto& d) { wire::PutU32(d.data() + kItemType, 0x41424344); }, 0},
        {"segmented", [](auto& d) { wire::PutU32(d.data() + kItemSegmentOffset, 4); }, 0},
        {"header only",
         [](auto& d) {
             d.resize(40);
             wire::PutU16(d.data() + kHdrLength, 40);
         },
         0},
        {"unknown sender",
         [](auto& d) { wire::PutAddress(d.data() + kHdrSrcAddress, Addr("10.9.9.9")); }, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> datagram = good;
        c.damage(datagram);
        bob->sent.clear();
        bob->transport.DoChatMessage(datagram);
        EXPECT_EQ(bob->sent.size(), c.acks) << c.what;
        EXPECT_TRUE(bob->sink.lines.empty()) << c.what;
    }
}

// One entry makes a 46-byte report: 30 bytes plus one 16-byte entry. A count of 200 cannot fit, so
// decoding fails and bob sends nothing.
TEST_F(ChatTransportTest, SupervisorEntriesMustFitTheDatagram) {
    korvana_hdr_t header;
    BuildHeader(&header, {7000, Addr("10.0.0.1"), 9}, kKorvanaPort, 0, kDataTypeSupervisor);
    std::vector<uint8_t> report;
    const std::vector<item_report_entry_t> entries = {{kItemTypeChat, 7, 10, 0}};
    BuildItemReport(header, entries, report);
    report[29] = 200;  // claims 200 entries in a 46-byte datagram
    EXPECT_FALSE(DecodeSupervisor(report).has_value());
    bob->transport.DoSupervisor(report);
    EXPECT_TRUE(bob->sent.empty());
}

// 3000 bytes start with a datagram of the largest size, and the first line shows 1408 bytes of
// text after "got alice: ".
TEST_F(ChatTransportTest, LongTextFillsTheLargestDatagramsFirst) {
    alice->transport.SendChat(nullptr, std::string(3000, 'x'));
    EXPECT_EQ(alice->sent.front().datagram.size(), kMaxChatDatagram);
    alice->DeliverTo(*bob);
    ASSERT_EQ(bob->sink.lines.size(), 3u);
    EXPECT_EQ(bob->sink.lines[0].size(), std::string("got alice: ").size() + 1472 - 58 - 6);
}

}  // namespace
