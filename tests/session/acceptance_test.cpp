/*
 * Tests the datagram acceptance table, the address-mismatch rule, the datagram dispatcher and the
 * readers for reflector refusal and message-of-the-day text. `Datagram` builds raw bytes with an
 * encoded header, so every test starts from the same wire form that the code under test decodes.
 * `FakeMismatchHost` records what the mismatch rule asks for and what it changes. `DispatcherTest`
 * passes that host through a `CAddressMismatch` into the dispatcher, so the dispatcher's
 * first-datagram check runs against the fake. The tests show that only the first address the rule
 * examines can end a session.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/CKorvanaDispatcher.h"
#include "session/DatagramAcceptance.h"
#include "session/ReflectorNotice.h"
#include "session/WireBytes.h"

namespace {

uint32_t Ip(const char* dotted) {
    // `inet_addr` gives network byte order. The reflector, sender and reported addresses all come
    // from here, so comparisons between them use one byte order.
    return inet_addr(dotted);
}

// A datagram of `size` bytes whose header says `length` and `dataType`.
std::vector<uint8_t> Datagram(size_t size, uint16_t length, uint16_t dataType,
                              uint32_t destAddress = 0) {
    std::vector<uint8_t> bytes(size, 0);
    korvana_hdr_t header;
    header.dest_address = destAddress;
    header.data_type = dataType;
    header.length = length;
    // A buffer shorter than a header is left all zeros, which is how the "empty" and "shorter than
    // a header" rows get their bytes.
    if (size >= kKorvanaHeaderSize)
        EncodeHeader(header, bytes.data());
    return bytes;
}

// The header is 26 bytes, since the 26-byte row queues and the 25-byte row is truncated. Kind 2
// marks the rows named RTP, which carry no header. Types are matched on their low twelve bits:
// 0xF06E gives 0x06E = 110, a rate query, while 0x16F keeps 0x16F and so is not reply 111.
TEST(DatagramAcceptance, Table) {
    const uint32_t reflector = Ip("10.0.0.1");
    struct Case {
        const char* name;
        const char* from;
        bool halted;
        uint8_t kind;
        size_t size;
        uint16_t length;
        uint16_t dataType;
        EAcceptance verdict;
    };
    // The length field must lie between a header and the received size. "length lies upward"
    // states 41 for 40 received bytes, and "length below a header" states 25 < 26, so both are
    // truncated. A foreign source is checked before the halted state, as "foreign beats halted"
    // shows.
    const Case cases[] = {
        {"exactly a header, unknown type", "10.0.0.1", false, 1, 26, 26, 999, EAcceptance::kQueue},
        {"extra bytes after length", "10.0.0.1", false, 1, 40, 30, 101, EAcceptance::kQueue},
        {"shorter than a header", "10.0.0.1", false, 1, 25, 25, 101, EAcceptance::kDropTruncated},
        {"empty", "10.0.0.1", false, 1, 0, 0, 0, EAcceptance::kDropTruncated},
        {"length lies upward", "10.0.0.1", false, 1, 40, 41, 101, EAcceptance::kDropTruncated},
        {"length below a header", "10.0.0.1", false, 1, 40, 25, 101, EAcceptance::kDropTruncated},
        {"length zero", "10.0.0.1", false, 1, 40, 0, 101, EAcceptance::kDropTruncated},
        {"wrong source address", "10.0.0.2", false, 1, 40, 40, 101,
         EAcceptance::kDropForeignSource},
        {"halted session", "10.0.0.1", true, 1, 40, 40, 101, EAcceptance::kDropHalted},
        {"foreign beats halted", "10.0.0.9", true, 1, 40, 40, 101, EAcceptance::kDropForeignSource},
        {"video with its flag", "10.0.0.1", false, 1, 100, 100, 0x80C8, EAcceptance::kQueue},
        {"rate query", "10.0.0.1", false, 1, 36, 36, 110, EAcceptance::kRateQuery},
        {"rate query with flags", "10.0.0.1", false, 1, 36, 36, 0xF06E, EAcceptance::kRateQuery},
        {"rate reply", "10.0.0.1", false, 1, 48, 48, 111, EAcceptance::kRateReply},
        {"type 0x16F is not a reply", "10.0.0.1", false, 1, 48, 48, 0x16F, EAcceptance::kQueue},
        {"RTP socket", "10.0.0.1", false, 2, 12, 0, 0, EAcceptance::kRtp},
        {"RTP from elsewhere", "10.0.0.3", false, 2, 12, 0, 0, EAcceptance::kDropForeignSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Datagram(c.size, c.length, c.dataType);
        // The session state is the reflector's address and whether the session is halted. The
        // sender and socket kind are checked against it.
        const acceptance_t result =
            AcceptDatagram({reflector, c.halted}, Ip(c.from), c.kind, bytes);
        EXPECT_EQ(result.verdict, c.verdict);
        // Only the three verdicts that pass a datagram on count as connecting.
        const bool passed = c.verdict == EAcceptance::kQueue ||
                            c.verdict == EAcceptance::kRateQuery ||
                            c.verdict == EAcceptance::kRateReply;
        EXPECT_EQ(result.Connects(), passed);
        // Truncated datagrams are still counted. Only foreign-source and halted drops are not.
        EXPECT_EQ(result.Counted(), c.verdict != EAcceptance::kDropForeignSource &&
                                        c.verdict != EAcceptance::kDropHalted);
        if (passed) {
            // The decoded length is compared only for passing verdicts.
            EXPECT_EQ(result.header.length, c.length);
        }
    }
}

// A session stand-in for the address-mismatch rule.
class FakeMismatchHost : public IAddressMismatchHost {
public:
    bool GetFixAddressMismatch() const override { return fixEnabled; }
    uint32_t GetPublicAddress() const override { return publicAddress; }
    uint32_t GetRefAddress() const override { return reflectorAddress; }
    void StopIdleTask() override { ++idleStops; }
    // Each reported address is recorded, so a test can see whether the host was asked at all and
    // how often.
    int AskAddressMismatch(uint32_t, uint32_t reported) override {
        askedAbout.push_back(reported);
        return answer;
    }
    // Overwrites the public address, which is what the OK answer leads to in the test below.
    void AcceptReportedAddress(uint32_t reported) override { publicAddress = reported; }

    bool fixEnabled = true;
    // The defaults match the "our public address" and "the reflector's address" rows, so those
    // rows count as our own addresses.
    uint32_t publicAddress = Ip("192.168.1.20");
    uint32_t reflectorAddress = Ip("10.0.0.1");
    // The answer the host gives when asked; the tests below use 900 and 901.
    int answer = 900;
    int idleStops = 0;
    std::vector<uint32_t> askedAbout;
};

// Zero, loopback, our public address and the reflector's address never count as a mismatch. Only
// another address counts, and only with the preference on. Each case gets a new host and rule, so
// each first call is really the first.
TEST(AddressMismatch, OnlyTheFirstAddressCountsAndOnlyForeignOnesEndTheSession) {
    struct Case {
        const char* name;
        bool enabled;
        const char* first;
        bool mismatch;
    };
    const Case cases[] = {
        {"zero states nothing", true, "0.0.0.0", false},
        {"loopback", true, "127.4.5.6", false},
        {"our public address", true, "192.168.1.20", false},
        {"the reflector's address", true, "10.0.0.1", false},
        {"another address", true, "203.0.113.7", true},
        {"preference off", false, "203.0.113.7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMismatchHost host;
        host.fixEnabled = c.enabled;
        CAddressMismatch rule(host);
        EXPECT_EQ(rule.DoAddressMismatch(Ip(c.first)), c.mismatch);
        // The idle task is stopped once for a mismatch and never otherwise.
        EXPECT_EQ(host.idleStops, c.mismatch ? 1 : 0);
        // The rule has been used up (when on): a later foreign address passes.
        EXPECT_FALSE(rule.DoAddressMismatch(Ip("198.51.100.1")) && c.enabled);
    }
}

TEST(AddressMismatch, OkAdoptsTheReportedAddressCancelKeepsOurs) {
    for (int answer : {900, 901}) {
        FakeMismatchHost host;
        host.answer = answer;
        CAddressMismatch rule(host);
        EXPECT_TRUE(rule.DoAddressMismatch(Ip("203.0.113.7")));
        ASSERT_EQ(host.askedAbout.size(), 1u);
        EXPECT_EQ(host.publicAddress, answer == 900 ? Ip("203.0.113.7") : Ip("192.168.1.20"));
    }
}

class DispatcherTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so `host` exists before `rule(host)` and `rule`
    // before `dispatcher(rule)`. Reordering the fields would hand each one an unbuilt object.
    DispatcherTest() : rule(host), dispatcher(rule) {
        // Only these types get handlers. Each handler records its type and how many bytes it was
        // given.
        for (uint16_t type : {3, 100, 101, 104, 105, 200, 256, 257}) {
            dispatcher.SetHandler(
                type, [this, type](const korvana_hdr_t& header, std::span<const uint8_t> bytes) {
                    dispatched.push_back(type);
                    sizes.push_back(bytes.size());
                });
        }
        dispatcher.SetMismatchHandler([this] { ++mismatches; });
    }

    EDispatch Dispatch(const std::vector<uint8_t>& bytes) {
        // `DoKorvana` takes a pointer and an int size, so a null pointer with size 0 can be tested
        // directly.
        return dispatcher.DoKorvana(bytes.data(), int(bytes.size()));
    }

    FakeMismatchHost host;
    CAddressMismatch rule;
    CKorvanaDispatcher dispatcher;
    std::vector<uint16_t> dispatched;
    std::vector<size_t> sizes;
    int mismatches = 0;
};

TEST_F(DispatcherTest, DispatchesOnTheLowTwelveBits) {
    // 0x80C8 and 0x00C8 both reach handler 200, so the flag bits above the low twelve are ignored.
    EXPECT_EQ(Dispatch(Datagram(60, 60, 0x80C8)), EDispatch::kDispatched);
    EXPECT_EQ(Dispatch(Datagram(60, 60, 0x00C8)), EDispatch::kDispatched);
    // The header states 50, but the handler is still given all 60 received bytes, as the size
    // check below shows.
    EXPECT_EQ(Dispatch(Datagram(60, 50, 0x7065)), EDispatch::kDispatched);  // 101 with flags
    EXPECT_EQ(Dispatch(Datagram(26, 26, 999)), EDispatch::kIgnored);
    // Type 110 is the rate query and has no handler here.
    EXPECT_EQ(Dispatch(Datagram(26, 26, 110)), EDispatch::kIgnored);  // never queued
    EXPECT_EQ(dispatched, (std::vector<uint16_t>{200, 200, 101}));
    EXPECT_EQ(sizes, (std::vector<size_t>{60, 60, 60}));  // handlers see every received byte
    // 20 bytes is less than a header, so the datagram is ignored before any handler runs.
    EXPECT_EQ(Dispatch(Datagram(20, 20, 101)), EDispatch::kIgnored);
    EXPECT_EQ(dispatcher.DoKorvana(nullptr, 0), EDispatch::kIgnored);
}

TEST_F(DispatcherTest, FirstDispatchedDatagramConsumesTheMismatchRule) {
    // dest_address 0 on the first datagram: the rule is spent, a later address is not examined.
    EXPECT_EQ(Dispatch(Datagram(26, 26, 3, 0)), EDispatch::kDispatched);
    EXPECT_EQ(Dispatch(Datagram(26, 26, 3, Ip("203.0.113.7"))), EDispatch::kDispatched);
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(host.askedAbout.empty());
}

TEST_F(DispatcherTest, MismatchOnTheFirstDatagramStopsDispatch) {
    // A foreign address in the first datagram calls the mismatch handler and stops dispatch, so
    // handler 257 never runs.
    EXPECT_EQ(Dispatch(Datagram(26, 26, 257, Ip("203.0.113.7"))), EDispatch::kMismatch);
    EXPECT_EQ(mismatches, 1);
    EXPECT_TRUE(dispatched.empty());
    // An unknown type still runs the rule first.
    rule.Reset();
    // Reset re-arms the rule, and type 999 has no handler, yet the mismatch is still reported.
    EXPECT_EQ(Dispatch(Datagram(26, 26, 999, Ip("203.0.113.8"))), EDispatch::kMismatch);
}

TEST_F(DispatcherTest, RemovingAHandlerIgnoresTheType) {
    // An empty function unregisters the type, so a datagram that was dispatched before is now
    // ignored.
    dispatcher.SetHandler(257, {});
    EXPECT_EQ(Dispatch(Datagram(60, 60, 257)), EDispatch::kIgnored);
}

// The header's length field is `length` whatever the payload adds, so rows can state more or less
// than was sent. For example, 26 header bytes plus a 6-byte payload stated as 32 is honest.
std::vector<uint8_t> Notice(uint16_t type, std::vector<uint8_t> payload, size_t length) {
    std::vector<uint8_t> bytes = Datagram(26, uint16_t(length), type);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// The text's one-byte length sits after two payload bytes, at offset 28, and the text starts at
// 29. The text is cut to the smaller of that byte and the stated length less 29. For example,
// stated 30 leaves 1 byte, "b". Input shorter than a header gives no result at all.
TEST(ReflectorNotice, RefusalTextStaysWithinLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        size_t length;
        std::string text;
    };
    const Case cases[] = {
        {"whole text", {0, 0, 3, 'b', 'y', 'e'}, 32, "bye"},
        {"length byte lies", {0, 0, 200, 'b', 'y', 'e'}, 32, "bye"},
        {"length shorter than received", {0, 0, 3, 'b', 'y', 'e'}, 30, "b"},
        {"no room for the length byte", {0, 0}, 28, ""},
        {"just a header", {}, 26, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = RefusalText(Notice(104, c.payload, c.length));
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
    }
    EXPECT_FALSE(RefusalText(std::vector<uint8_t>(10, 0)));
}

// The two-byte length sits at offsets 28–29 and the text starts at 30. {0x10, 0} states far more
// than 32 − 30 = 2 bytes, so "hi" is returned. A stated length of 29 leaves no room for the length
// field, which gives no text rather than an empty one.
TEST(ReflectorNotice, MessageOfTheDayTakesTheSmallerLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        size_t length;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"stated length", {0, 0, 0, 2, 'h', 'i', '!'}, 33, "hi"},
        {"stated length too long", {0, 0, 0x10, 0, 'h', 'i'}, 32, "hi"},
        {"empty text", {0, 0, 0, 0}, 30, ""},
        {"no room for the length field", {0, 0, 0}, 29, std::nullopt},
        {"just a header", {}, 26, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOfTheDayText(Notice(105, c.payload, c.length)), c.text);
    }
}

}  // namespace
