// A video frame's fragments each take the next number of the sequence the session's
// open/continue records use, so a receiver can tell lost fragments from the numbers alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "foundation/CQueue.h"
#include "participants/CClientList.h"
#include "session/engine/CConnection.h"
#include "session/engine/IChatSink.h"
#include "tests/participants/FakeRosterContext.h"
#include "video/ColorPacket.h"

// Lets the test call CConnection's SendVideoFrame and read its fSendQueue directly, so fragments
// can be inspected while they wait to be sent.
class CConnectionTestAccess {
public:
    static void SendVideoFrame(CConnection& c, const std::vector<uint8_t>& frame) {
        c.SendVideoFrame(frame.data(), uint32_t(frame.size()), true);
    }
    // Drains the send queue completely, copying each datagram's first `size` bytes into its own
    // vector; afterwards the queue is empty, which is how the test discards the records' datagrams
    // before sending the frame.
    static std::vector<std::vector<uint8_t>> Queued(CConnection& c) {
        std::vector<std::vector<uint8_t>> out;
        while (c.fSendQueue.Length() > 0) {
            int size = 0;
            auto item = c.fSendQueue.Get(&size, false);
            out.emplace_back(item.get(), item.get() + size);
        }
        return out;
    }
};

namespace {

class QuietHost : public ISessionHost {
public:
    void HostNotFound(std::string_view) override {}
    void ShowMessage(EMessage, std::string_view) override {}
    void DisconnectSoon() override {}
    int AskAddressMismatch(uint32_t, uint32_t) override { return 901; }
};

class FixedSettings : public ISessionSettings {
public:
    // A 500-byte datagram size: a 1400-byte frame then needs at least ceil(1400 / 500) = 3
    // fragments, even before header bytes take room in each datagram.
    int PacketSize() const override { return 500; }
    bool FixAddressMismatch() const override { return false; }
    bool UseRTP() const override { return false; }
    uint32_t StoredPublicAddress() const override { return 0; }
    void StorePublicAddress(uint32_t) override {}
};

class NoChat : public IChatSink {
public:
    void ChatSent(std::string_view, std::optional<std::string_view>, std::string_view) override {}
    void ChatReceived(std::string_view, std::optional<std::string_view>,
                      std::string_view) override {}
};

// Reads the sequence number from a fragment parsed as a color packet; a parse failure marks the
// test failed without stopping it.
uint32_t SequenceOf(const std::vector<uint8_t>& datagram) {
    colorpacket_t packet;
    EXPECT_TRUE(ParseColorPacket(datagram.data(), datagram.size(), packet));
    return packet.seq_num;
}

TEST(FragmentSequence, EachFragmentTakesTheNextNumberOfTheSharedSequence) {
    QuietHost host;
    FixedSettings settings;
    FakeRosterContext rosterContext;
    NoChat chat;
    CMaxPacketLength maxPacketLength;
    // Created with new because it is released through RefDel at the end, not by leaving scope.
    auto* session = new CConnection(host, settings, rosterContext, chat, maxPacketLength, "me",
                                    {"test", "127.0.0.1"});
    // Two records' worth of the sequence used before the frame.
    const std::vector<uint8_t> record(60, 0);
    session->SendData(record, true, CConnection::kOpenContinuePriority);
    session->SendData(record, true, CConnection::kOpenContinuePriority);
    // Read after the two records, this must be the number the next datagram takes: the loop below
    // expects fragment 0 to carry exactly `first`.
    const uint32_t first = session->GetSequence();
    // The result is dropped; this only empties the queue of the two records' datagrams.
    CConnectionTestAccess::Queued(*session);

    // A frame three times the datagram size: at least three fragments.
    CConnectionTestAccess::SendVideoFrame(*session, std::vector<uint8_t>(1400, 0x5A));
    const auto fragments = CConnectionTestAccess::Queued(*session);
    ASSERT_GE(fragments.size(), 3u);
    // With first = 5 and three fragments, the expected numbers are 5, 6 and 7, in queue order.
    for (size_t i = 0; i < fragments.size(); ++i)
        EXPECT_EQ(SequenceOf(fragments[i]), first + uint32_t(i)) << "fragment " << i;
    // The next record goes on from the last fragment.
    EXPECT_EQ(session->GetSequence(), first + uint32_t(fragments.size()));
    session->RefDel();
}

}  // namespace
