/*
 * Sends and receives chat items and keeps public ones recoverable. Outgoing text is cut into
 * pieces that each fit one datagram, and each piece is sent three times. Public datagrams also go
 * into fStore, which SendAvailableItemReport expires and advertises to everybody. A receiver that
 * compares such a report with its per-sender registers answers with one hole report per missing
 * item, which HandleHoleReport serves from the store; private items are acknowledged on receipt
 * instead. The sign of the item number carries the kind: positive for public, negative for
 * private.
 */
#include "session/engine/CChatTransport.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/IRosterContext.h"
#include "session/WireBytes.h"
#include "session/engine/AuxItems.h"
#include "session/engine/IChatSink.h"

CChatTransport::CChatTransport(CClientList& roster, IRosterContext& context, IChatSink& sink,
                               environment_t environment, uint32_t uptimeMs)
    : fRoster(roster),
      fContext(context),
      fSink(sink),
      fEnv(std::move(environment)),
      // Numbers grow in magnitude from the uptime, so they rarely repeat across sessions.
      fNextPublic(uptimeMs ? int32_t(uptimeMs & 0x7fffffff) : 1),
      fNextPrivate(uptimeMs ? -int32_t(uptimeMs & 0x7fffffff) : -1),
      fLastReportTick(TickCount()) {}

korvana_hdr_t CChatTransport::AddressedHeader(uint16_t dataType, uint32_t address,
                                              uint16_t port) const {
    korvana_hdr_t header = fEnv.header(dataType);
    // Rewrites the reflector-bound header so it addresses one participant at `address` and `port`,
    // with the sequence number zeroed.
    header.dest_kind = kDestParticipant;
    header.dest_address = address;
    header.dest_port = port;
    header.seq_num = 0;
    return header;
}

namespace {

// The first piece of `text` that fits `room` bytes: all of it when it fits, else cut after
// the last space or line end in the second half of the room, else at the room.
std::string_view ChatPiece(std::string_view text, size_t room) {
    if (text.size() <= room)
        return text;
    // With room 10 and "hello world again", the first ten bytes are "hello worl" and the last
    // space is at 5. Since 6 >= 5, "hello " goes first. If the only space were at index 2, then 3
    // < 5 and the cut would fall at 10 instead.
    const size_t cut = text.substr(0, room).find_last_of(" \r");
    if (cut != std::string_view::npos && cut + 1 >= room / 2)
        return text.substr(0, cut + 1);
    return text.substr(0, room);
}

}  // namespace

void CChatTransport::SendChat(const CClient* recipient, std::string_view text) {
    // A line longer than one datagram carries goes out as several lines, so nothing typed is
    // lost and every receiver shows all of it.
    const size_t room = ChatTextRoom(fEnv.nickname().size());
    // Because this is a do-while, empty text still sends one item. Room is at least 1158 with the
    // nickname capped at 255, so each piece of non-empty text is non-empty and the loop ends.
    do {
        const std::string_view piece = ChatPiece(text, room);
        SendChatItem(recipient, piece);
        text.remove_prefix(piece.size());
    } while (!text.empty());
}

void CChatTransport::SendChatItem(const CClient* recipient, std::string_view text) {
    korvana_hdr_t header = fEnv.header(kDataTypeChat);
    header.seq_num = 0;
    header.dest_kind = recipient ? kDestParticipant : kDestEverybody;
    header.dest_address = recipient ? recipient->GetAddress() : 0;

    // The nickname is held in a local string because build.nickname is only a view of it.
    const std::string nickname = fEnv.nickname();
    chat_build_t build;
    build.header = header;
    build.isPrivate = recipient != nullptr;
    // Private numbers count down from negative and public ones count up from positive. The
    // receiver's IsPrivate and HandleSupervisorItemList rely on that sign to pick a register.
    build.itemNumber = recipient ? fNextPrivate-- : fNextPublic++;
    build.itemId = fChatCount++;
    build.nickname = nickname;
    build.text = text;
    std::array<uint8_t, kMaxChatDatagram> buffer;
    const size_t length = BuildChatItem(build, buffer);
    std::span<uint8_t> datagram(buffer.data(), length);

    // Only public items are stored, for advertising and retransmission; private ones rely on the
    // receiver's acknowledgement.
    if (!recipient)
        fStore.Store(datagram);
    // `datagram` views `buffer`, so a status change made before a later copy is what that copy
    // carries. Public copies go out with status 0, 1, 1; private copies go out with 0, 0, 0.
    for (int copy = 0; copy < 3; ++copy) {
        // Public repeats say so, which tells the receiver's statistics they are not news.
        if (!recipient && copy > 0)
            buffer[kItemStatus] = 1;
        fEnv.send(datagram, kChatPriority);
    }

    // Recovers the text length actually carried from the built length, so the sink shows only what
    // went out.
    const size_t textLength =
        length - kChatPayloadOffset - 1 - std::min<size_t>(nickname.size(), 255);
    const std::string_view sentText = text.substr(0, textLength);
    if (recipient)
        fSink.ChatSent(nickname, recipient->GetUserName(), sentText);
    else
        fSink.ChatSent(nickname, std::nullopt, sentText);
}

void CChatTransport::DoChatMessage(std::span<const uint8_t> datagram) {
    auto check = DecodeChatItem(datagram);
    if (!check || !check->acceptable)
        return;
    const chat_item_t& item = check->item;
    // Items from senders not in the roster are dropped before any acknowledgement.
    CClient* sender = fRoster.FindClient(item.header.src_address, false);
    if (!sender)
        return;
    // Acknowledge first, so a filtered or duplicate private message is not sent again.
    if (item.opcode == kChatOpcodePrivate)
        Acknowledge(item.type, item.itemNumber, item.header.src_address, item.header.src_port);
    if (!check->payloadValid)
        return;
    if (fContext.IsChatFiltered(item.sender))
        return;

    // IsPrivate checks the header's destination and a negative item number, not the opcode that
    // decided the acknowledgement above.
    const bool isPrivate = item.IsPrivate();
    CMessageRegister& received = isPrivate ? sender->PrivateItems() : sender->PublicItems();
    // All three copies and any retransmission carry the same number, so only the first one
    // registered reaches the sink.
    if (received.IsRegistered(item.itemNumber))
        return;
    received.Register(item.itemNumber);
    sender->ResetTypingIndicator();

    // An empty recipient marks the message as private, and nullopt marks it as public.
    if (isPrivate)
        fSink.ChatReceived(item.sender, std::string_view(), item.text);
    else
        fSink.ChatReceived(item.sender, std::nullopt, item.text);
}

void CChatTransport::Acknowledge(uint32_t type, int32_t itemNumber, uint32_t address,
                                 uint16_t port) {
    std::vector<uint8_t> ack;
    // The acknowledgement echoes the type and item number back to the sender's source address and
    // port.
    BuildAcknowledgement(AddressedHeader(kDataTypeSupervisor, address, port), type, itemNumber,
                         ack);
    fEnv.send(ack, kSupervisorPriority);
}

void CChatTransport::DoSupervisor(std::span<const uint8_t> datagram) {
    auto supervisor = DecodeSupervisor(datagram);
    if (!supervisor || supervisor->count == 0)
        return;
    const uint32_t from = supervisor->header.src_address;
    // Other opcodes, acknowledgements included, get no action here.
    if (supervisor->opcode == kSupervisorHoleReport)
        HandleHoleReport(from, supervisor->entries, supervisor->count);
    else if (supervisor->opcode == kSupervisorItemList)
        HandleSupervisorItemList(from, supervisor->header.src_port, supervisor->entries,
                                 supervisor->count);
}

void CChatTransport::HandleSupervisorItemList(uint32_t address, uint16_t port,
                                              std::span<const uint8_t> entries, int count) {
    CClient* sender = fRoster.FindClient(address, false);
    if (!sender)
        return;
    std::vector<item_report_entry_t> missing;
    // At most kMaxHolesPerReport items are requested per report. DecodeSupervisor has already
    // checked that `count` entries lie within the datagram.
    for (int i = 0; i < count && int(missing.size()) < kMaxHolesPerReport; ++i) {
        const item_report_entry_t entry =
            DecodeItemReportEntry(&entries[size_t(i) * kItemReportEntrySize]);
        if (entry.type != kItemTypeChat)
            continue;
        // Positive numbers select the public register; zero and negative numbers select the
        // private one.
        CMessageRegister& received =
            entry.itemNumber > 0 ? sender->PublicItems() : sender->PrivateItems();
        if (received.IsOldItem(entry.itemNumber))
            continue;
        missing.push_back(entry);
        sender->CountItemRequested();
        ++fItemsRequested;
    }
    // One single-entry hole report per missing item goes to the advertiser's address and port.
    for (const item_report_entry_t& entry : missing) {
        std::vector<uint8_t> hole;
        BuildHoleReport(AddressedHeader(kDataTypeSupervisor, address, port), entry.itemNumber,
                        entry.type, entry.itemLength, hole);
        fEnv.send(hole, kSupervisorPriority);
    }
}

void CChatTransport::HandleHoleReport(uint32_t address, std::span<const uint8_t> entries,
                                      int count) {
    CClient* requester = fRoster.FindClient(address, false);
    if (!requester)
        return;
    for (int i = 0; i < count; ++i) {
        const hole_entry_t hole = DecodeHoleEntry(&entries[size_t(i) * kItemReportEntrySize]);
        // Stored items shorter than a chat item header never match. Type and number are read from
        // the stored bytes at the item header offsets.
        const auto matches = [&](const CDataStore::item_t& item) {
            return item.size() >= kChatPayloadOffset &&
                   wire::GetU32(item.data() + kItemType) == hole.type &&
                   int32_t(wire::GetU32(item.data() + kItemNumber)) == hole.itemNumber;
        };
        const auto resend = [&](CDataStore::item_t& item) {
            // Points the stored datagram at the requester and marks it as a repeat. The
            // destination port is left as stored.
            wire::PutU16(item.data() + kHdrDestKind, kDestParticipant);
            wire::PutAddress(item.data() + kHdrDestAddress, address);
            item[kItemStatus] = 1;
            fEnv.send(item, kSupervisorPriority);
        };
        // The counters move only when the store held a match.
        if (!fStore.Fetch(matches, resend))
            continue;
        requester->CountRetransmission();
        ++fRetransmissions;
    }
}

bool CChatTransport::ReportDue() const {
    // Unsigned subtraction keeps the difference correct across tick wrap-around.
    return TickCount() - fLastReportTick.load() > kReportTicks;
}

void CChatTransport::SendAvailableItemReport() {
    if (!ReportDue())
        return;
    // The tick is taken before the store is scanned, so an empty store still waits a full interval
    // before the next scan.
    fLastReportTick = TickCount();
    // Expiring first leaves only items younger than kStoreSeconds to advertise.
    fStore.Expire(kStoreSeconds);
    std::vector<item_report_entry_t> entries;
    fStore.ForEach([&](const CDataStore::item_t& item) {
        if (item.size() < kChatPayloadOffset)
            return;
        // Each entry takes its type, number, length and status byte from the stored datagram's
        // item header.
        entries.push_back({wire::GetU32(item.data() + kItemType),
                           int32_t(wire::GetU32(item.data() + kItemNumber)),
                           wire::GetU32(item.data() + kItemLength), item[kItemStatus]});
    });
    if (entries.empty())
        return;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // The magnitude is taken in 64 bits, so the absolute value of INT32_MIN does not overflow.
        // Since both counters move away from zero, this sorts public and private items oldest
        // first.
        return std::abs(int64_t(a.itemNumber)) < std::abs(int64_t(b.itemNumber));
    });
    // A report holds what one datagram can; the oldest items, advertised longest, give way.
    if (entries.size() > kMaxReportEntries)
        entries.erase(entries.begin(), entries.end() - std::ptrdiff_t(kMaxReportEntries));
    // Unlike hole reports and acknowledgements, the advertisement goes to everybody.
    korvana_hdr_t header = fEnv.header(kDataTypeSupervisor);
    header.dest_kind = kDestEverybody;
    header.seq_num = 0;
    std::vector<uint8_t> report;
    BuildItemReport(header, entries, report);
    fEnv.send(report, kSupervisorPriority);
}
