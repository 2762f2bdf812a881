#include "participants/CClientList.h"

#include <algorithm>
#include <cstring>

#include "audio/CAudioDatagram.h"
#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientVideoLink.h"
#include "participants/IRosterContext.h"
#include "video/ColorPacket.h"

CClientList::CClientList(IRosterContext& context)
    : fContext(context), fLastExpiryTick(TickCount()) {
    const uint32_t stored = context.LoadSortOrder();
    if (CompareFunctionFor(stored))
        fSortOrder = stored;
    DoStartRepeating(1.0);
}

CClientList::~CClientList() {
    DoStopRepeating();
    {
        CStMutex lock(fLock);
        while (!fClients.empty())
            RemoveAt(0, IRosterObserver::ELeave::kSessionEnded);
    }
    fContext.SaveSortOrder(fSortOrder);
}

std::string CClientList::GetWindowTitle() const {
    return fTitle + " (" + std::to_string(Count()) + ")";
}

void CClientList::UpdateClient(std::span<const uint8_t> datagram) {
    auto record = ParseOpenContinue(datagram);
    if (!record)
        return;
    const opencontinue_t& fixed = record->fixed;
    // A reflector forwards at most the one entry that concerns us.
    if (fixed.entry_count > 1)
        return;

    CStMutex lock(fLock);
    const uint32_t address = fixed.header.src_address;
    if (fixed.header.message == kMessageClose) {
        auto it = std::find_if(fClients.begin(), fClients.end(),
                               [&](const auto& c) { return c->GetAddress() == address; });
        if (it == fClients.end())
            return;
        RemoveAt(size_t(it - fClients.begin()), IRosterObserver::ELeave::kClosed);
        UpdateDisplay();
        return;
    }

    // A name never seen before is filtered from the start when the user asked for that.
    if (fContext.AutoFilterChat() && !FindByName(fixed.Name())) {
        if (!fContext.IsChatFiltered(fixed.Name()))
            fContext.AddToChatFilter(fixed.Name());
    }

    CClient* client = FindClient(address, true);
    if (client->OCIsOld(fixed))
        return;
    const bool arriving = !client->HasDetail();
    client->SetClientDetail(fixed);
    UpdateDisplay();
    if (record->entry)
        client->SetClientInfo(*record->entry);
    if (record->rateReport)
        client->SetRateReportData(*record->rateReport);
    if (record->versionData)
        client->SetVersionData(*record->versionData);
    for (const rtpsource_t& source : record->rtpSources)
        client->SetSSRC(source.payload_type, source.ssrc);
    // Every audio block counts, as sent: one of the wrong size is the participant's to ignore.
    for (const oc_block_t& block : WalkOpenContinueBlocks(datagram, fixed.entry_count)) {
        if (block.type == kBlockAudio)
            client->SetAudioData(block.payload.data(), int(block.payload.size()));
    }
    // The sender's records and video datagrams share one sequence; its description (block
    // 200) builds, keeps or releases its decoder.
    client->Video().NoteOpenContinue(fixed.header.seq_num);
    for (const oc_block_t& block : WalkOpenContinueBlocks(datagram, fixed.entry_count)) {
        if (block.type == kBlockVideo)
            client->Video().SetColorData(block.payload.data(), block.payload.size());
    }
    if (arriving)
        ClientArrived(*client);
}

int CClientList::AddAudio(std::span<const uint8_t> datagram) {
    audio_datagram_t parsed{};
    if (ParseAudioDatagram(datagram.data(), datagram.size(), &parsed) != 0)
        return -1;
    // Records are removed on the main thread only, so the lock covers just the search.
    CClient* client = FindClient(parsed.srcAddress, false);
    if (!client)
        return -1;
    return client->AddAudio(datagram);
}

CAudioCodec* CClientList::MakeAudioDecoder(int codecId) const {
    return fDecoderFactory ? fDecoderFactory(codecId) : nullptr;
}

void CClientList::AddVideo(std::span<const uint8_t> datagram) {
    colorpacket_t packet;
    if (!ParseColorPacket(datagram.data(), datagram.size(), packet))
        return;
    // Records are removed on the main thread only, so the lock covers just the search.
    CClient* client = FindClient(packet.src_address, false);
    if (!client)
        return;
    client->Video().AddVideo(datagram.data(), datagram.size());
}

void CClientList::SetVideoObserver(IVideoFrameObserver* observer) {
    CStMutex lock(fLock);
    fVideoObserver = observer;
    for (const auto& client : fClients)
        client->Video().SetObserver(observer);
}

CClient* CClientList::FindClient(uint32_t address, bool create) {
    CStMutex lock(fLock);
    for (const auto& client : fClients) {
        if (client->GetAddress() == address)
            return client.get();
    }
    if (!create)
        return nullptr;
    fClients.insert(fClients.begin(), std::make_unique<CClient>(*this, fContext, address));
    fDirty = true;
    return fClients.front().get();
}

CClient* CClientList::FindClientBySSRC(uint8_t payloadType, uint32_t identifier) {
    CStMutex lock(fLock);
    for (const auto& client : fClients) {
        if (client->GetSSRC(payloadType) == identifier)
            return client.get();
    }
    return nullptr;
}

CClient* CClientList::FindByName(std::string_view name) const {
    for (const auto& client : fClients) {
        if (client->HasDetail() && client->NameMatches(name))
            return client.get();
    }
    return nullptr;
}

CClient* CClientList::FindMatchingName(const char* prefix, size_t length) const {
    if (!prefix || length == 0)
        return nullptr;
    for (const auto& client : fClients) {
        const std::string_view name = client->GetUserName();
        if (name.size() >= length && std::memcmp(name.data(), prefix, length) == 0)
            return client.get();
    }
    return nullptr;
}

std::vector<clientinfo_t> CClientList::CopyClients() {
    CStMutex lock(fLock);
    std::vector<clientinfo_t> entries;
    entries.reserve(fClients.size());
    for (const auto& client : fClients)
        entries.push_back(client->GetClientInfo());
    return entries;
}

int CClientList::CountViewers() {
    CStMutex lock(fLock);
    return int(std::count_if(fClients.begin(), fClients.end(),
                             [](const auto& c) { return c->WantsVideo(); }));
}

int CClientList::CountAudioListeners() {
    CStMutex lock(fLock);
    return int(std::count_if(fClients.begin(), fClients.end(),
                             [](const auto& c) { return c->WantsAudio(); }));
}

size_t CClientList::Count() const {
    CStMutex lock(fLock);
    return fClients.size();
}

bool CClientList::AccountDatagram(uint32_t address, uint16_t length) {
    CStMutex lock(fLock);
    CClient* client = FindClient(address, false);
    if (!client)
        return false;
    client->PacketAccounting(length);
    return true;
}

void CClientList::ForEach(const std::function<void(CClient&)>& visit) {
    CStMutex lock(fLock);
    for (const auto& client : fClients)
        visit(*client);
}

bool CClientList::SetSortOrder(uint32_t order) {
    if (!CompareFunctionFor(order))
        return false;
    fSortOrder = order;
    ForceUpdate();
    return true;
}

void CClientList::CheckSortOrder(uint32_t order) {
    if (order == fSortOrder)
        ForceUpdate();
}

std::vector<CClient*> CClientList::SortedClients() {
    CStMutex lock(fLock);
    std::vector<CClient*> sorted;
    sorted.reserve(fClients.size());
    for (const auto& client : fClients)
        sorted.push_back(client.get());
    const client_compare_t compare = CompareFunctionFor(fSortOrder);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [compare](const CClient* a, const CClient* b) { return compare(a, b) < 0; });
    return sorted;
}

void CClientList::UpdateDisplay() {
    if (!fDirty)
        return;
    fDirty = false;
    if (!fObserver)
        return;
    fObserver->RosterSorted(SortedClients());
}

void CClientList::ForceUpdate() {
    fDirty = true;
    UpdateDisplay();
}

void CClientList::ExpirePass() {
    CStMutex lock(fLock);
    for (size_t i = 0; i < fClients.size();) {
        if (fClients[i]->GetTTL() < 1) {
            RemoveAt(i, IRosterObserver::ELeave::kExpired);
            continue;
        }
        ++i;
    }
    fLastExpiryTick = TickCount();
    UpdateDisplay();
}

void CClientList::DoSpendTime() {
    const uint32_t now = TickCount();
    if (now - fLastRefreshTick < 60)
        return;
    fLastRefreshTick = now;
    if (now - fLastExpiryTick >= 180)
        ExpirePass();
}

void CClientList::ClientArrived(CClient& client) {
    client.SetArrived();
    fDirty = true;
    if (fObserver)
        fObserver->ClientArrived(client);
}

void CClientList::ClientChanged(CClient& client) {
    if (fObserver)
        fObserver->ClientChanged(client);
}

void CClientList::RemoveAt(size_t index, IRosterObserver::ELeave reason) {
    std::unique_ptr<CClient> leaving = std::move(fClients[index]);
    fClients.erase(fClients.begin() + std::ptrdiff_t(index));
    fDirty = true;
    if (fObserver && leaving->HasDetail())
        fObserver->ClientLeaving(*leaving, reason);
}
