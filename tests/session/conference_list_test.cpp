// Conference lists from a reflector's control service: the list body's lines and IDs, the
// message framing (split reads, skipped messages, lengths that end the exchange), and the
// whole exchange over TCP against the test reflector, including a closed port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "session/ConferenceList.h"
#include "session/ControlMessage.h"
#include "session/RtpRegistration.h"
#include "session/TimedConnect.h"
#include "session/WireBytes.h"
#include "tests/peers/CPeerProcess.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The 8-byte header is the type, then a length that counts the header itself, as `List` shows with
// 8 + body. The length need not match the body, so cases can lie about it.
std::vector<uint8_t> Message(uint32_t type, uint32_t length, std::string_view body = {}) {
    std::vector<uint8_t> message(8);
    wire::PutU32(message.data(), type);
    wire::PutU32(message.data() + 4, length);
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

std::vector<uint8_t> List(std::string_view body) {
    return Message(kControlList, uint32_t(8 + body.size()), body);
}

// The reflector's side as bytes handed over in pieces of `piece` (0: all at once), then the
// end of the stream or, with `holdOpen`, silence.
class FakeStream : public IControlStream {
public:
    // `piece` caps each read (0 means no cap). `holdOpen` decides what happens once the bytes run
    // out. The third argument to Read is ignored.
    FakeStream(std::vector<uint8_t> bytes, size_t piece, bool holdOpen = false)
        : fBytes(std::move(bytes)), fPiece(piece), fHoldOpen(holdOpen) {}

    int Read(uint8_t* buffer, size_t size, int) override {
        ++reads;
        // At the end, -1 marks a closed stream, while 0 means nothing has arrived yet. The silence
        // tests below rely on 0 to reach the stall limit and the wait callback.
        if (fAt == fBytes.size())
            return fHoldOpen ? 0 : -1;
        size_t n = std::min(size, fBytes.size() - fAt);
        if (fPiece > 0)
            n = std::min(n, fPiece);
        // `fAt` only moves forward, so every byte is handed over once, in order.
        std::copy_n(fBytes.begin() + long(fAt), n, buffer);
        fAt += n;
        return int(n);
    }
    // Writes always succeed and pile up in `written`, so tests compare everything sent across the
    // whole exchange.
    bool Write(std::span<const uint8_t> bytes) override {
        written.insert(written.end(), bytes.begin(), bytes.end());
        return true;
    }

    std::vector<uint8_t> written;
    int reads = 0;

private:
    std::vector<uint8_t> fBytes;
    size_t fPiece;
    bool fHoldOpen;
    size_t fAt = 0;
};

std::vector<uint16_t> Ids(const std::vector<conference_t>& list) {
    std::vector<uint16_t> ids;
    for (const conference_t& c : list)
        ids.push_back(c.id);
    return ids;
}

// Only spaces are skipped before the digits, so a leading tab gives 0. The value wraps as a 16-bit
// number: 65536 gives 0. The 300-digit line scans the same as its first 255 characters, so digits
// beyond those are not read. "007x" stops at the first non-digit.
TEST(ConferenceListTest, LineIdsAreTheLeadingDigitsAfterSpaces) {
    struct Case {
        std::string line;
        uint16_t id;
    };
    for (const Case& c : std::vector<Case>{{"12 Main", 12},
                                           {"  300 Title", 300},
                                           {"No digits", 0},
                                           {"", 0},
                                           {"\t5 tab is not a space", 0},
                                           {"65535", 65535},
                                           {"65536 wraps as the 16-bit field", 0},
                                           {std::string(300, '1'), scan_cid(std::string(255, '1'))},
                                           {"007x", 7}})
        EXPECT_EQ(scan_cid(c.line), c.id) << c.line;
}

// Each line ending in '\n' becomes one entry whose description is the line without its end. A
// final line with no '\n' is dropped. A '\r' before the '\n' is not kept, and an empty line still
// yields an entry with id 0.
TEST(ConferenceListTest, EachLineEndedByALineFeedIsAConference) {
    const std::vector<conference_t> list = ParseConferenceList(Bytes("12 First\n7 Second\n"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 12);
    EXPECT_EQ(list[0].description, "12 First");
    EXPECT_EQ(list[1].id, 7);
    EXPECT_EQ(list[1].description, "7 Second");

    EXPECT_EQ(Ids(ParseConferenceList(Bytes("12 First\n7 Second\n3 no line end"))),
              (std::vector<uint16_t>{12, 7}));
    EXPECT_EQ(Ids(ParseConferenceList(Bytes("4 crlf\r\n\n"))), (std::vector<uint16_t>{4, 0}));
    EXPECT_EQ(ParseConferenceList(Bytes("4 crlf\r\n"))[0].description, "4 crlf");
    EXPECT_TRUE(ParseConferenceList(Bytes("")).empty());

    // Longer lines are cut to 255 bytes, and the table keeps at most its capacity.
    const std::string longLine = "9 " + std::string(400, 'x') + "\n";
    // A 402-byte line keeps only kMaxDescription bytes.
    EXPECT_EQ(ParseConferenceList(Bytes(longLine))[0].description.size(), kMaxDescription);
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += std::to_string(i) + "\n";
    // Three hundred lines are capped at kMaxConferences by default, or at the smaller count passed
    // as the second argument.
    EXPECT_EQ(ParseConferenceList(Bytes(many)).size(), kMaxConferences);
    EXPECT_EQ(ParseConferenceList(Bytes(many), 3).size(), 3u);
}

// Registration succeeds with 0 once the accepted message arrives, after any number of other
// messages. The 3000-byte body is longer than the reader's buffer and arrives in 3-byte pieces,
// yet is still read past. The result is -1 when the stream closes first, when a length is below 8,
// or when a body is shorter than its length says.
TEST(RtpRegistrationTest, AcceptedAfterAnyMessagesOrRefusedWhenTheStreamFails) {
    const std::vector<uint8_t> opened = Message(kControlRtpOpen, 8);
    const std::vector<uint8_t> accepted = Message(kControlRtpAccepted, 8);
    const std::string longBody(3000, 'x');  // past the body buffer: read in pieces
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> reply;
        size_t piece;
        int result;
    };
    const Case cases[] = {
        {"accepted at once", {opened, accepted}, 0, 0},
        {"accepted after other messages, split reads",
         {opened, Message(30, 12, "abcd"), Message(31, 8 + 3000, longBody), accepted},
         3,
         0},
        {"answer to the opening with a body", {Message(9, 12, "wxyz"), accepted}, 0, 0},
        {"stream ends before acceptance", {opened, Message(30, 8)}, 0, -1},
        {"no answer at all", {}, 0, -1},
        {"length below the header", {opened, Message(24, 4)}, 0, -1},
        {"body cut short", {opened, Message(24, 20, "abc")}, 0, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        for (const std::vector<uint8_t>& message : c.reply)
            bytes.insert(bytes.end(), message.begin(), message.end());
        FakeStream stream(bytes, c.piece);
        EXPECT_EQ(RegisterForRtp(stream, 0x1234, {nullptr, nullptr, 50}), c.result) << c.name;
    }

    // What the reflector is asked: the opening, then the request naming the conference.
    FakeStream stream(Message(kControlRtpOpen, 8), 0, true);
    EXPECT_EQ(RegisterForRtp(stream, 0x1234, {nullptr, nullptr, 50}), -1);  // silence
    std::vector<uint8_t> expected = Message(kControlRtpOpen, 8);
    const std::vector<uint8_t> request = Message(kControlRtpRequest, 16);
    expected.insert(expected.end(), request.begin(), request.end());
    // The request's 8-byte body carries the conference 0x1234 big-endian at body offset 4, after
    // four fixed bytes.
    expected.insert(expected.end(), {0x00, 0x05, 0x00, 0x07, 0x12, 0x34, 0x00, 0x00});
    EXPECT_EQ(stream.written, expected);
}

// Lengths from 8 to kControlMaxLength are accepted. Anything shorter than the header itself, or
// above the cap, is refused, including 2^31 and 0xFFFFFFFF. Seven bytes are too few for a header.
TEST(ConferenceListTest, HeadersWithLengthsBelowEightOrAboveTheCapAreRefused) {
    struct Case {
        uint32_t length;
        bool accepted;
    };
    for (const Case c :
         {Case{0, false}, Case{7, false}, Case{8, true}, Case{kControlMaxLength, true},
          Case{kControlMaxLength + 1, false}, Case{0x80000000u, false}, Case{0xFFFFFFFFu, false}}) {
        EXPECT_EQ(DecodeControlHeader(Message(kControlList, c.length)).has_value(), c.accepted)
            << c.length;
    }
    EXPECT_FALSE(DecodeControlHeader(std::vector<uint8_t>(7, 0)).has_value());
    // A message built from a type alone is header-only, with length 8.
    EXPECT_EQ(EncodeControlMessage(kControlListRequest), Message(kControlListRequest, 8));
}

// Messages that are not the list are read past by their length: the echoed request with a 4-byte
// body, and the unknown type 99. Each failure case returns -1 and fills no conferences. In every
// case exactly one list request is written.
TEST(ConferenceListTest, TheExchangeFollowsTheFramingHoweverTheBytesArrive) {
    const std::vector<uint8_t> list = List("12 First\n7 Second\n");
    std::vector<uint8_t> skipped = Message(kControlListRequest, 12, "abcd");
    skipped.insert(skipped.end(), list.begin(), list.end());
    std::vector<uint8_t> unknown = Message(99, 8);
    unknown.insert(unknown.end(), list.begin(), list.end());

    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        size_t piece;
        int result;
        size_t conferences;
    };
    const std::vector<Case> cases = {
        {"whole", list, 0, 0, 2},
        {"one byte per read", list, 1, 0, 2},
        {"split inside the header", list, 5, 0, 2},
        {"a skipped request echo first", skipped, 3, 0, 2},
        {"an unknown type first", unknown, 0, 0, 2},
        {"an empty list", List(""), 0, 0, 0},
        {"length 0", Message(kControlList, 0), 0, -1, 0},
        {"length 7", Message(kControlList, 7, "x"), 0, -1, 0},
        {"length 2^31", Message(kControlList, 0x80000000u, "1 a\n"), 0, -1, 0},
        {"skipped message of length 2^31", Message(kControlListRequest, 0x80000000u), 0, -1, 0},
        {"body cut short", Message(kControlList, 40, "1 a\n"), 0, -1, 0},
        {"header cut short", std::vector<uint8_t>(list.begin(), list.begin() + 5), 0, -1, 0},
        {"nothing", {}, 0, -1, 0},
    };
    for (const Case& c : cases) {
        FakeStream stream(c.stream, c.piece);
        std::vector<conference_t> conferences;
        EXPECT_EQ(RequestConferenceList(stream, &conferences, kMaxConferences, {}), c.result)
            << c.what;
        EXPECT_EQ(conferences.size(), c.conferences) << c.what;
        EXPECT_EQ(stream.written, Message(kControlListRequest, 8)) << c.what;
    }
}

// A reflector that never answers ends the exchange with -1. A wait callback returning nonzero ends
// it at once and passes that value back: here the third call returns 42.
TEST(ConferenceListTest, ASilentReflectorIsLeftAfterTheStallLimitAndIdleCanGiveUp) {
    FakeStream silent({}, 0, true);
    std::vector<conference_t> conferences;
    EXPECT_EQ(RequestConferenceList(silent, &conferences, kMaxConferences, {nullptr, nullptr, 50}),
              -1);

    FakeStream waiting({}, 0, true);
    int calls = 0;
    // The callback counts its calls through the void pointer. It returns 0 to keep waiting and 42
    // on the third call.
    control_wait_t wait{[](void* count) { return ++*static_cast<int*>(count) >= 3 ? 42 : 0; },
                        &calls};
    EXPECT_EQ(RequestConferenceList(waiting, &conferences, kMaxConferences, wait), 42);
    EXPECT_EQ(calls, 3);
}

// The end message is written and 0 returned even with unread bytes left on the stream.
TEST(ConferenceListTest, EndingTheExchangeSendsTheEndMessage) {
    FakeStream stream(Bytes("left over"), 0);
    EXPECT_EQ(setup_rtp_finish(stream, {}), 0);
    EXPECT_EQ(stream.written, Message(kControlEnd, 8));
}

// The exchange over TCP against the test reflector's control service.
class ReflectorListTest : public ::testing::Test {
protected:
    // Each test starts its own test reflector. A port of 0 or less means it did not start, and the
    // assertion stops the test there.
    void SetUp() override {
        fPort = StartTestReflector(fReflector, 10000);
        ASSERT_GT(fPort, 0);
        fAddress = inet_addr(UniqueLoopbackAddress(1).c_str());
    }

    // Each command must be answered with a line containing "ok" before the test goes on, so the
    // reflector is configured before `Fetch` runs.
    void Command(const std::string& command) {
        ASSERT_TRUE(fReflector.WriteLine(command));
        ASSERT_FALSE(fReflector.WaitFor({"\"ok\""}, 5000).empty()) << command;
    }

    // A second loopback address is passed as the third argument, apart from the reflector's own.
    int Fetch(std::vector<conference_t>* list) {
        return getconferences(fAddress, uint16_t(fPort),
                              inet_addr(UniqueLoopbackAddress(2).c_str()), list, nullptr, nullptr);
    }

    CPeerProcess fReflector;
    int fPort = -1;
    uint32_t fAddress = 0;
};

TEST_F(ReflectorListTest, TheListComesWithALastLineWithoutALineEndLeftOut) {
    // The last line has no line end, so only two entries come back. The second keeps its two
    // leading spaces in its description.
    Command("conference-body " + std::string("3132204d61696e20726f6f6d0a") +  // "12 Main room\n"
            "2020333030205061646465640a" +                                    // "  300 Padded\n"
            "3920756e66696e6973686564");                                      // "9 unfinished"
    std::vector<conference_t> list;
    ASSERT_EQ(Fetch(&list), 0);
    EXPECT_EQ(Ids(list), (std::vector<uint16_t>{12, 300}));
    EXPECT_EQ(list[1].description, "  300 Padded");
    // The exchange ended politely: the reflector saw our request and our end.
    EXPECT_FALSE(fReflector.WaitFor({"control-message", "\"type\": 5"}, 5000).empty());
}

TEST_F(ReflectorListTest, AMessageSplitAcrossReadsIsReadWhole) {
    Command("conference 12 First");
    Command("conference 7 Second");
    Command("control-chunks 3");
    std::vector<conference_t> list;
    ASSERT_EQ(Fetch(&list), 0);
    EXPECT_EQ(Ids(list), (std::vector<uint16_t>{12, 7}));
}

TEST_F(ReflectorListTest, LengthFieldsOfZeroAndTwoToThe31EndTheExchange) {
    // Both replies give type 7 with lengths 0 and 2^31, the second with a body after it. Each must
    // end the exchange with -1, an empty list and a closed connection seen by the reflector.
    for (const char* reply : {"0000000700000000", "0000000780000000313220610a"}) {
        Command(std::string("control-reply ") + reply);
        std::vector<conference_t> list;
        EXPECT_EQ(Fetch(&list), -1) << reply;
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(fReflector.WaitFor({"control-closed"}, 5000).empty()) << reply;
    }
}

TEST_F(ReflectorListTest, AClosedPortIsARefusalReadFromTheSocketError) {
    Command("control-off");
    std::vector<conference_t> list;
    // The failed fetch must return well inside 2000 uptime units, so the refusal is taken from the
    // socket error rather than a timeout.
    const uint32_t start = uptime();
    EXPECT_EQ(Fetch(&list), -1);
    EXPECT_LT(uptime() - start, 2000u);

    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    setsockaddr(&target, fAddress, uint16_t(fPort));
    // errno is cleared first, so only the refused connect can leave ECONNREFUSED in it.
    errno = 0;
    EXPECT_EQ(timed_connect(s, target, 5, nullptr, nullptr), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    close(s);
}

}  // namespace
