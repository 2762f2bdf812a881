#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "session/KorvanaHeader.h"
#include "session/engine/CDataStore.h"

class CClient;
class CClientList;
class IChatSink;
class IRosterContext;

// Chat over the reflector: every message is sent three times; public messages are kept for
// 30 s and advertised every 10 s so a participant that notices a gap can ask for the item
// again; private messages are acknowledged by their receiver. Received items are checked
// against each sender's registers so every message is shown once.
class CChatTransport {
public:
    static constexpr uint32_t kChatPriority = 3000;
    static constexpr uint32_t kSupervisorPriority = 4000;
    static constexpr uint32_t kReportTicks = 599;
    static constexpr int kStoreSeconds = 30;
    static constexpr int kMaxHolesPerReport = 100;

    struct environment_t {
        // Queues a datagram on the send queue with a priority (no sequence advance).
        std::function<void(std::span<const uint8_t> datagram, uint32_t priority)> send;
        // A header as the session builds it for `dataType`, addressed to the reflector.
        std::function<korvana_hdr_t(uint16_t dataType)> header;
        std::function<std::string()> nickname;
    };

    CChatTransport(CClientList& roster, IRosterContext& context, IChatSink& sink,
                   environment_t environment, uint32_t uptimeMs);

    // A null recipient sends a public message. A line longer than one datagram carries goes
    // as several, cut after a space where one is near.
    void SendChat(const CClient* recipient, std::string_view text);

    // Main thread: received data-type-257 and 256 datagrams (already accepted).
    void DoChatMessage(std::span<const uint8_t> datagram);
    void DoSupervisor(std::span<const uint8_t> datagram);

    // Session thread: advertises what the store holds when a report is due.
    void SendAvailableItemReport();
    bool ReportDue() const;

    uint32_t GetRetransmissions() const { return fRetransmissions.load(); }
    uint32_t GetItemsRequested() const { return fItemsRequested.load(); }
    CDataStore& GetStore() { return fStore; }

private:
    // One chat datagram (three copies), with as much of `text` as one carries.
    void SendChatItem(const CClient* recipient, std::string_view text);

    void Acknowledge(uint32_t type, int32_t itemNumber, uint32_t address, uint16_t port);
    void HandleHoleReport(uint32_t address, std::span<const uint8_t> entries, int count);
    void HandleSupervisorItemList(uint32_t address, uint16_t port, std::span<const uint8_t> entries,
                                  int count);
    korvana_hdr_t AddressedHeader(uint16_t dataType, uint32_t address, uint16_t port) const;

    CClientList& fRoster;
    IRosterContext& fContext;
    IChatSink& fSink;
    environment_t fEnv;
    CDataStore fStore;
    int32_t fNextPublic;
    int32_t fNextPrivate;
    uint32_t fChatCount = 0;
    std::atomic<uint32_t> fLastReportTick;
    std::atomic<uint32_t> fRetransmissions{0};
    std::atomic<uint32_t> fItemsRequested{0};
};
