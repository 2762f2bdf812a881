/*
 * Keeps the roster of participants, each a CClient owned by fByAddress under its address.
 * UpdateClient creates and updates records from announcements, and FindClient links each new
 * record at the head of the newest-first list and at the loud end of the silence list. Audio,
 * video and RTP datagrams reach their record through the address index or the audio and video
 * source indexes. While a view is attached, fRows holds each listed record's sort key in display
 * order and reports every insert, move and removal by position. DoSpendTime samples rates and
 * expires silent records, and Remove takes a record out of every index before erasing it from
 * fByAddress, which destroys it.
 */
#include "participants/CClientList.h"

#include <algorithm>
#include <cstring>

#include "audio/CAudioDatagram.h"
#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientVideoLink.h"
#include "participants/IRosterContext.h"
#include "participants/IRosterView.h"
#include "session/RtpPacket.h"
#include "video/ColorPacket.h"

// CompareKeys can return 0 for equal keys, and the tree would reject a second equal row, so the
// address breaks the tie. Each record has its own address, so no two rows compare equal.
bool CClientList::row_less_t::operator()(const row_t& a, const row_t& b) const {
    const int order = CompareKeys(*this->order, a.key, b.key);
    if (order != 0)
        return order < 0;
    return a.key.address < b.key.address;
}

// The row copies the key held in the record now, so the tree must erase a row before fSortKey is
// replaced, or the old row can no longer be found.
CClientList::row_t CClientList::RowOf(CClient& client) {
    return {client.fSortKey, &client};
}

CClientList::CClientList(IRosterContext& context)
    : fContext(context), fLastExpiryTick(TickCount()), fLimit(context.ParticipantLimit()) {
    // A stored order is used only when CompareFunctionFor knows it; otherwise the default
    // kSortName stays.
    const uint32_t stored = context.LoadSortOrder();
    if (CompareFunctionFor(stored))
        fSortOrder = stored;
    // Every pass: the refresh and expiry passes keep their own pace, and an expiry pass cut
    // short goes on at the next one.
    DoStartRepeating(0);
}

CClientList::~CClientList() {
    // Repeating stops first so no pass runs during teardown. Each Remove moves fHead to the next
    // record, so the loop empties the list.
    DoStopRepeating();
    {
        CStMutex lock(fLock);
        while (fHead)
            Remove(*fHead, IRosterObserver::ELeave::kSessionEnded);
    }
    fContext.SaveSortOrder(fSortOrder);
}

std::string CClientList::GetWindowTitle() const {
    // For example, a title of "Room" with 3 records gives "Room (3)".
    return fTitle + " (" + std::to_string(Count()) + ")";
}

void CClientList::UpdateClient(std::span<const uint8_t> datagram) {
    auto record = ParseOpenContinue(datagram);
    if (!record)
        return;
    // A close message removes only a record that already exists. Anything else creates the record,
    // if the limit allows it, and then applies the fields and blocks. HasDetail is read before the
    // record is applied, so ClientArrived runs after every block is in and sees the full record.
    const opencontinue_t& fixed = record->fixed;
    // A reflector forwards at most the one entry that concerns us.
    if (fixed.entry_count > 1)
        return;

    CStMutex lock(fLock);
    const uint32_t address = fixed.header.src_address;
    if (fixed.header.message == kMessageClose) {
        if (CClient* leaving = FindClient(address, false))
            Remove(*leaving, IRosterObserver::ELeave::kClosed);
        return;
    }

    // Beyond the limit a new address is dropped before it can touch the chat filter.
    CClient* client = FindClient(address, true);
    if (!client)
        return;
    // A name never seen before is filtered from the start when the user asked for that.
    if (fContext.AutoFilterChat() && !FindByName(fixed.Name())) {
        if (!fContext.IsChatFiltered(fixed.Name()))
            fContext.AddToChatFilter(fixed.Name());
    }
    if (client->OCIsOld(fixed))
        return;
    const bool arriving = !client->HasDetail();
    client->SetClientDetail(fixed);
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
    // Returns -1 for an unparsable datagram or a sender with no record. Otherwise it returns what
    // the record's AddAudio returns.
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
    for (CClient* client = fHead; client; client = client->fNext)
        client->Video().SetObserver(observer);
}

// The lock is recursive, so callers already holding it can call this. Because the test is >=, a
// limit of 0 admits no new address. Serials start at 1 and grow with each creation, which is what
// Newest and FindByName compare. On an empty roster the new record becomes fHead, fQuietest and
// fLoudest at once.
CClient* CClientList::FindClient(uint32_t address, bool create) {
    CStMutex lock(fLock);
    if (auto found = fByAddress.find(address); found != fByAddress.end())
        return found->second.get();
    if (!create)
        return nullptr;
    if (fCount.load() >= fLimit.load()) {
        ++fDropped;
        NoteLimitReached();
        return nullptr;
    }
    auto owned = std::make_unique<CClient>(*this, fContext, address);
    CClient* client = owned.get();
    fByAddress.emplace(address, std::move(owned));
    fCounts.Insert(address);
    client->fSerial = fNextSerial++;
    // Newest at the head of the list, and heard last.
    client->fNext = fHead;
    if (fHead)
        fHead->fPrev = client;
    fHead = client;
    client->fQuieter = fLoudest;
    if (fLoudest)
        fLoudest->fLouder = client;
    else
        fQuietest = client;
    fLoudest = client;
    ++fCount;
    return client;
}

// Several records may announce the same source. The one with the highest serial, the most recently
// created, wins. For example, serials 3 and 7 under one SSRC give the record with serial 7.
CClient* CClientList::Newest(source_index_t& index, uint32_t key) {
    CClient* newest = nullptr;
    auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (!newest || it->second->fSerial > newest->fSerial)
            newest = it->second;
    }
    return newest;
}

bool CClientList::DoRTP(std::span<const uint8_t> datagram) {
    const std::optional<rtp_packet_t> packet = ParseRtpPacket(datagram);
    if (!packet)
        return false;
    // Records are removed on the main thread only, so the lock covers just the search.
    CClient* client = FindClientBySSRC(packet->payloadType, packet->ssrc);
    if (!client)
        return false;
    // FindClientBySSRC matches only types 4, 34 and 101, so the else branch sees only the two
    // video types.
    if (packet->payloadType == kRtpAudioPayloadType)
        client->RTPaudio(*packet);
    else
        client->RTPvideo(*packet);
    return true;
}

bool CClientList::AccountRtpDatagram(std::span<const uint8_t> datagram) {
    const std::optional<rtp_packet_t> packet = ParseRtpPacket(datagram);
    if (!packet)
        return false;
    CStMutex lock(fLock);
    // Bytes and packets are credited to the counts kept under the record's address, the same
    // counts AccountDatagram feeds.
    CClient* client = FindClientBySSRC(packet->payloadType, packet->ssrc);
    if (!client)
        return false;
    CAddressCounts::counts_t* counts = fCounts.Find(client->GetAddress());
    if (!counts)
        return false;
    counts->bytes += uint32_t(datagram.size());
    counts->packets += 1;
    return true;
}

CClient* CClientList::FindClientBySSRC(uint8_t payloadType, uint32_t identifier) {
    CStMutex lock(fLock);
    // Zero is never put in a source index (ClientSourcesChanged skips it), so the lookup is
    // skipped.
    if (identifier == 0)
        return nullptr;
    // Payload types name the source as CClient::GetSSRC reads them.
    if (payloadType == kRtpAudioPayloadType)
        return Newest(fByAudioSource, identifier);
    if (payloadType == kRtpVideoPayloadType || payloadType == kRtpVideoPayloadTypeDynamic)
        return Newest(fByVideoSource, identifier);
    return nullptr;
}

CClient* CClientList::FindByName(std::string_view name) const {
    CClient* newest = nullptr;
    // Names are compared after FoldName. Among records whose folded names match, the newest wins.
    auto [first, last] = fByName.equal_range(FoldName(name));
    for (auto it = first; it != last; ++it) {
        if (!newest || it->second->fSerial > newest->fSerial)
            newest = it->second;
    }
    return newest;
}

CClient* CClientList::FindMatchingName(const char* prefix, size_t length) const {
    if (!prefix || length == 0)
        return nullptr;
    // This is a plain byte comparison of the prefix, without folding, and it returns the first
    // match in list order, which is the newest.
    for (CClient* client = fHead; client; client = client->fNext) {
        const std::string_view name = client->GetUserName();
        if (name.size() >= length && std::memcmp(name.data(), prefix, length) == 0)
            return client;
    }
    return nullptr;
}

std::vector<clientinfo_t> CClientList::CopyClients() {
    CStMutex lock(fLock);
    std::vector<clientinfo_t> entries;
    entries.reserve(fCount.load());
    for (CClient* client = fHead; client; client = client->fNext)
        entries.push_back(client->GetClientInfo());
    return entries;
}

int CClientList::CountViewers() {
    return fViewers.load();
}

int CClientList::CountAudioListeners() {
    return fAudioListeners.load();
}

size_t CClientList::Count() const {
    return fCount.load();
}

bool CClientList::AccountDatagram(uint32_t address, uint16_t length) {
    CStMutex lock(fLock);
    // FindClient inserts the counts and Remove erases them, so false means the address has no
    // record.
    CAddressCounts::counts_t* counts = fCounts.Find(address);
    if (!counts)
        return false;
    counts->bytes += length;
    counts->packets += 1;
    return true;
}

CAddressCounts::counts_t CClientList::ReceivedCounts(uint32_t address) const {
    CStMutex lock(fLock);
    const CAddressCounts::counts_t* counts = fCounts.Find(address);
    return counts ? *counts : CAddressCounts::counts_t{};
}

bool CClientList::AdmitsSender(uint32_t address) {
    CStMutex lock(fLock);
    if (fByAddress.count(address) != 0 || fCount.load() < fLimit.load())
        return true;
    ++fDropped;
    // Observers live on the main thread: the next pass tells them.
    fLimitPending = true;
    return false;
}

void CClientList::ForEach(const std::function<void(CClient&)>& visit) {
    CStMutex lock(fLock);
    for (CClient* client = fHead; client; client = client->fNext)
        visit(*client);
}

// Detaching drops the tree, so no order is kept. Attaching rebuilds it and hands the view the
// whole order at once.
void CClientList::SetView(IRosterView* view) {
    CStMutex lock(fLock);
    fView = view;
    if (!view) {
        fRows.reset();
        return;
    }
    RebuildRows();
    view->RowsReset(SortedClients());
}

void CClientList::RebuildRows() {
    // The comparator reads fSortOrder through a pointer, so the tree must be rebuilt whenever the
    // order changes. Only listed records (those that have arrived) get rows.
    fRows = std::make_unique<ordered_rows_t>(row_less_t{&fSortOrder});
    for (CClient* client = fHead; client; client = client->fNext) {
        if (client->fListed)
            fRows->insert(RowOf(*client));
    }
}

bool CClientList::SetSortOrder(uint32_t order) {
    // An unknown order is rejected before locking. The same order costs nothing.
    if (!CompareFunctionFor(order))
        return false;
    CStMutex lock(fLock);
    if (order == fSortOrder)
        return true;
    fSortOrder = order;
    if (fView) {
        RebuildRows();
        fView->RowsReset(SortedClients());
    }
    return true;
}

std::vector<CClient*> CClientList::SortedClients() {
    CStMutex lock(fLock);
    std::vector<CClient*> sorted;
    // With a tree the order is already there. Without one, the listed records are sorted now with
    // the same comparator.
    if (fRows) {
        sorted.reserve(fRows->size());
        for (const row_t& row : *fRows)
            sorted.push_back(row.client);
        return sorted;
    }
    sorted.reserve(fCount.load());
    for (CClient* client = fHead; client; client = client->fNext) {
        if (client->fListed)
            sorted.push_back(client);
    }
    const row_less_t less{&fSortOrder};
    std::sort(sorted.begin(), sorted.end(), [&less](CClient* a, CClient* b) {
        return less({a->fSortKey, a}, {b->fSortKey, b});
    });
    return sorted;
}

void CClientList::ChatFilterChanged() {
    CStMutex lock(fLock);
    for (CClient* client = fHead; client; client = client->fNext) {
        // Only records whose filter state differs from their stored key are re-keyed.
        // ClientKeysChanged then recomputes the whole key.
        const bool filtered = client->ChatIsFiltered();
        if (filtered == client->fSortKey.filtered)
            continue;
        ClientKeysChanged(*client);
        ClientChanged(*client);
    }
}

void CClientList::ExpirePass() {
    CStMutex lock(fLock);
    // The longest silent come first: the walk ends at the first one with time left.
    size_t removed = 0;
    fExpiryPending = false;
    while (fQuietest && fQuietest->GetTTL() < 1) {
        if (removed == kExpiryBatch) {
            fExpiryPending = true;
            break;
        }
        Remove(*fQuietest, IRosterObserver::ELeave::kExpired);
        ++removed;
    }
    fLastExpiryTick = TickCount();
}

void CClientList::DoSpendTime() {
    if (fLimitPending.exchange(false))
        NoteLimitReached();
    // The limit is read again every pass, so a new value in the context applies from the next
    // FindClient or AdmitsSender.
    fLimit = fContext.ParticipantLimit();
    if (fExpiryPending)
        ExpirePass();
    // Sixty ticks make a second here, as the *1000/60 shows: refresh runs every 60 ticks, and
    // expiry every 180 ticks, which is 3 seconds. Unsigned subtraction keeps the gaps right across
    // a counter wrap. For example, 90 ticks since the last refresh gives an elapsedMs of 1500. The
    // first refresh passes 0.
    const uint32_t now = TickCount();
    if (now - fLastRefreshTick < 60)
        return;
    // The records' idle tasks and rate meters, once a second for all. Records are created
    // and deleted on this thread only, so the walk needs no lock.
    const int64_t elapsedMs =
        fLastRefreshTick == 0 ? 0 : int64_t(now - fLastRefreshTick) * 1000 / 60;
    fLastRefreshTick = now;
    for (CClient* client = fHead; client; client = client->fNext) {
        client->DoSpendTime();
        client->SampleRates(elapsedMs);
    }
    if (now - fLastExpiryTick >= 180)
        ExpirePass();
}

void CClientList::NoteLimitReached() {
    // fLimitReported is set here and never cleared in this class, so the observer hears of the
    // limit at most once per roster.
    if (fLimitReported)
        return;
    fLimitReported = true;
    if (fObserver)
        fObserver->ParticipantLimitReached(fLimit.load());
}

void CClientList::ClientArrived(CClient& client) {
    // The key is computed and the record listed before it goes into the name index and the tree.
    // order_of_key then gives the view the row's position.
    client.SetArrived();
    client.fSortKey = client.MakeSortKey();
    client.fListed = true;
    fByName.emplace(client.fSortKey.foldedName.View(), &client);
    if (fRows) {
        const row_t row = RowOf(client);
        fRows->insert(row);
        fView->RowInserted(fRows->order_of_key(row), client);
    }
    if (fObserver)
        fObserver->ClientArrived(client);
}

void CClientList::ClientChanged(CClient& client) {
    if (fObserver)
        fObserver->ClientChanged(client);
}

void CClientList::ClientHeard(CClient& client) {
    CStMutex lock(fLock);
    // A record that is already loudest needs no move. Otherwise fLouder is non-null, which is why
    // it is dereferenced without a check. A record no longer in fByAddress is left alone.
    if (fLoudest == &client || fByAddress.count(client.fAddress) == 0)
        return;
    // Out of its place in the order of silence, onto the end: heard last.
    if (client.fQuieter)
        client.fQuieter->fLouder = client.fLouder;
    else
        fQuietest = client.fLouder;
    client.fLouder->fQuieter = client.fQuieter;
    client.fQuieter = fLoudest;
    client.fLouder = nullptr;
    fLoudest->fLouder = &client;
    fLoudest = &client;
}

void CClientList::ClientKeysChanged(CClient& client) {
    CStMutex lock(fLock);
    client_sort_key_t key = client.MakeSortKey();
    if (key == client.fSortKey)
        return;
    // Unlisted records only store the new key, because they are in neither the name index nor the
    // tree.
    if (!client.fListed) {
        client.fSortKey = std::move(key);
        return;
    }
    if (key.foldedName != client.fSortKey.foldedName) {
        Unindex(fByName, std::string(client.fSortKey.foldedName.View()), client);
        fByName.emplace(key.foldedName.View(), &client);
    }
    if (!fRows) {
        client.fSortKey = std::move(key);
        return;
    }
    // Out of the order with its old key, back in with the new one.
    const row_t old = RowOf(client);
    const size_t from = fRows->order_of_key(old);
    fRows->erase(old);
    client.fSortKey = std::move(key);
    const row_t row = RowOf(client);
    fRows->insert(row);
    const size_t to = fRows->order_of_key(row);
    if (from != to)
        fView->RowMoved(from, to, client);
}

// The counters move by the difference between old and new wishes. For example, viewing going from
// 0 to nonzero adds 1 to fViewers. This runs without the lock because the counters are atomic.
void CClientList::ClientWishesChanged(CClient& client, const clientinfo_t& before) {
    if (!fByAddress.count(client.fAddress))
        return;
    fViewers += int(client.WantsVideo()) - int(before.viewing != 0);
    fAudioListeners += int(client.WantsAudio()) - int((before.flags & kInfoAudio) != 0);
}

void CClientList::ClientSourcesChanged(CClient& client, uint32_t audioBefore,
                                       uint32_t videoBefore) {
    CStMutex lock(fLock);
    // Each changed source leaves the old entry, if it was not 0, and enters the new one, if it is
    // not 0. Other records under the same SSRC keep their entries.
    if (audioBefore != client.fAudioSSRC) {
        if (audioBefore != 0)
            Unindex(fByAudioSource, audioBefore, client);
        if (client.fAudioSSRC != 0)
            fByAudioSource.emplace(client.fAudioSSRC, &client);
    }
    if (videoBefore != client.fVideoSSRC) {
        if (videoBefore != 0)
            Unindex(fByVideoSource, videoBefore, client);
        if (client.fVideoSSRC != 0)
            fByVideoSource.emplace(client.fVideoSSRC, &client);
    }
}

void CClientList::Remove(CClient& client, IRosterObserver::ELeave reason) {
    // The view is told the row's position before the row is erased, because afterwards the
    // position is gone. The observer is told while the record is still whole, and only for records
    // that have detail.
    if (client.fListed) {
        if (fRows) {
            const row_t row = RowOf(client);
            fView->RowRemoved(fRows->order_of_key(row), client);
            fRows->erase(row);
        }
        Unindex(fByName, std::string(client.fSortKey.foldedName.View()), client);
    }
    if (fObserver && client.HasDetail())
        fObserver->ClientLeaving(client, reason);

    if (client.fPrev)
        client.fPrev->fNext = client.fNext;
    else
        fHead = client.fNext;
    if (client.fNext)
        client.fNext->fPrev = client.fPrev;
    if (client.fQuieter)
        client.fQuieter->fLouder = client.fLouder;
    else
        fQuietest = client.fLouder;
    if (client.fLouder)
        client.fLouder->fQuieter = client.fQuieter;
    else
        fLoudest = client.fQuieter;
    if (client.fAudioSSRC != 0)
        Unindex(fByAudioSource, client.fAudioSSRC, client);
    if (client.fVideoSSRC != 0)
        Unindex(fByVideoSource, client.fVideoSSRC, client);
    // These subtract the current wishes, matching what ClientWishesChanged has added so far.
    fViewers -= int(client.WantsVideo());
    fAudioListeners -= int(client.WantsAudio());
    --fCount;
    fCounts.Erase(client.fAddress);
    // This erase destroys the record, so nothing may touch `client` after this line.
    fByAddress.erase(client.fAddress);  // deletes it
}
