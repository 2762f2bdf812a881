#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/CMutex.h"
#include "foundation/CPeriodical.h"
#include "participants/CAddressCounts.h"
#include "participants/ClientCompare.h"
#include "participants/IRosterObserver.h"
#include "session/OpenContinue.h"
#include "video/VideoDecoderFactory.h"

class CAudioCodec;
class CClient;
class IRosterContext;
class IRosterView;
class IVideoFrameObserver;

// The session's roster: the participants currently known, created and updated from their
// announcements, removed when they leave or fall silent, sorted for display, and asked who
// wants the local video or audio. One lock (recursive) guards the list and every record
// change, because the session thread accounts datagrams and builds entries while the main
// thread updates.
//
// Every operation on one participant costs the same at ten thousand participants as at ten:
// records are found through indexes (address, RTP source, name), linked into the list and
// into the order of silence without moving the others, counted as viewers and listeners as
// their entries change, and kept in display order one row at a time while a view is
// attached. A limit bounds the roster: records from new addresses beyond it are dropped and
// counted, and the observer hears of it once.
class CClientList : public CPeriodical {
public:
    explicit CClientList(IRosterContext& context);
    ~CClientList() override;

    void SetObserver(IRosterObserver* observer) { fObserver = observer; }
    // The ordered view (one at most; null detaches). While none is attached no order is kept.
    void SetView(IRosterView* view);
    void SetTitle(std::string_view title) { fTitle = title; }
    std::string GetWindowTitle() const;
    CMutex& GetLock() { return fLock; }

    // Applies a received open/continue record that passed the length checks.
    void UpdateClient(std::span<const uint8_t> datagram);

    // Main thread: one audio datagram, handed to the participant at its source address (none
    // is created); 0 when that participant's decoder took it.
    int AddAudio(std::span<const uint8_t> datagram);
    // Makes the participants' audio decoders (a closed codec holding one reference, or null
    // for an id without one); without a factory no audio is decoded.
    using AudioDecoderFactory = std::function<CAudioCodec*(int codecId)>;
    void SetAudioDecoderFactory(AudioDecoderFactory factory) {
        fDecoderFactory = std::move(factory);
    }
    CAudioCodec* MakeAudioDecoder(int codecId) const;

    // Main thread: one video datagram with the number of bytes received, handed to the
    // participant at its source address (none is created).
    void AddVideo(std::span<const uint8_t> datagram);
    // Where the participants' video decoders come from (libavcodec unless replaced) and who
    // is told of decoded frames; both outlive the roster.
    void SetVideoDecoderFactory(IVideoDecoderFactory& factory) { fVideoFactory = &factory; }
    IVideoDecoderFactory& VideoDecoders() { return *fVideoFactory; }
    void SetVideoObserver(IVideoFrameObserver* observer);
    IVideoFrameObserver* GetVideoObserver() const { return fVideoObserver; }

    // Main thread: one datagram of the RTP socket, handed to the participant that announced its
    // source for its payload type. Another version, a malformed header, another payload type
    // or a source nobody announced: dropped without touching any record (false).
    bool DoRTP(std::span<const uint8_t> datagram);
    // Session thread: credits the participant that announced the datagram's source with it;
    // false when nobody did.
    bool AccountRtpDatagram(std::span<const uint8_t> datagram);

    // Null when absent and not created, or when creating it would pass the participant limit
    // (the record is then counted as dropped).
    CClient* FindClient(uint32_t address, bool create);
    // The newest participant that announced that RTP source; 0 is no source.
    CClient* FindClientBySSRC(uint8_t payloadType, uint32_t identifier);
    // Name lookups, main thread only.
    CClient* FindByName(std::string_view name) const;
    CClient* FindMatchingName(const char* prefix, size_t length) const;

    std::vector<clientinfo_t> CopyClients();
    int CountViewers();
    int CountAudioListeners();
    size_t Count() const;
    // Session thread: credits the sender of an accepted datagram, lookup and count together.
    bool AccountDatagram(uint32_t address, uint16_t length);
    // What the participant at `address` has sent so far (zeros for an unknown address).
    CAddressCounts::counts_t ReceivedCounts(uint32_t address) const;
    // Any thread: whether a record from `address` may be taken in. Known participants always
    // are; a new address only while the roster is below its limit. A refusal is counted as a
    // dropped record and reported on the main thread's next pass.
    bool AdmitsSender(uint32_t address);
    // Records from new addresses dropped for the limit in this session.
    uint64_t GetDroppedRecords() const { return fDropped.load(); }
    bool LimitReached() const { return fLimitReported; }
    size_t GetParticipantLimit() const { return fLimit.load(); }
    // Calls `visit` for every record in list order (newest first) under the lock.
    void ForEach(const std::function<void(CClient&)>& visit);

    // Display order.
    uint32_t GetSortOrder() const { return fSortOrder; }
    bool SetSortOrder(uint32_t order);
    // The participants with a name, in display order (sorted now when no view is attached).
    std::vector<CClient*> SortedClients();
    // The chat filter changed: the filter order and the filter icons follow.
    void ChatFilterChanged();

    // Expires silent participants now (the idle task does it every 3 seconds). It looks only
    // at those that have been silent longest, and stops after `kExpiryBatch` removals to let
    // a command through; the next pass goes on.
    static constexpr size_t kExpiryBatch = 256;
    void ExpirePass();
    void DoSpendTime() override;

    // Called by the records.
    void ClientChanged(CClient& client);
    void ClientHeard(CClient& client);
    void ClientKeysChanged(CClient& client);
    void ClientWishesChanged(CClient& client, const clientinfo_t& before);
    void ClientSourcesChanged(CClient& client, uint32_t audioBefore, uint32_t videoBefore);

private:
    // A row of the ordered view: the participant's sort key copied into the tree's node, so
    // finding a place reads no record. Ordered on the keys, the address breaking every tie.
    struct row_t {
        client_sort_key_t key;
        CClient* client;
    };
    struct row_less_t {
        const uint32_t* order;
        bool operator()(const row_t& a, const row_t& b) const;
    };
    using ordered_rows_t =
        __gnu_pbds::tree<row_t, __gnu_pbds::null_type, row_less_t, __gnu_pbds::rb_tree_tag,
                         __gnu_pbds::tree_order_statistics_node_update>;
    static row_t RowOf(CClient& client);
    using source_index_t = std::unordered_multimap<uint32_t, CClient*>;

    void ClientArrived(CClient& client);
    void Remove(CClient& client, IRosterObserver::ELeave reason);
    void NoteLimitReached();
    void RebuildRows();
    static CClient* Newest(source_index_t& index, uint32_t key);
    // Takes `client`'s own entry under `key` out of a multimap index (others may share the key).
    template <class Index>
    static void Unindex(Index& index, const typename Index::key_type& key, CClient& client) {
        auto [first, last] = index.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second == &client) {
                index.erase(it);
                return;
            }
        }
    }

    IRosterContext& fContext;
    IRosterObserver* fObserver = nullptr;
    std::string fTitle;
    mutable CMutex fLock;
    uint32_t fSortOrder = kSortName;
    CVideoDecoderFactory fDefaultVideoDecoders;
    IVideoDecoderFactory* fVideoFactory = &fDefaultVideoDecoders;
    IVideoFrameObserver* fVideoObserver = nullptr;
    uint32_t fLastExpiryTick;
    uint32_t fLastRefreshTick = 0;
    bool fExpiryPending = false;
    AudioDecoderFactory fDecoderFactory;

    // Ownership and the address index.
    std::unordered_map<uint32_t, std::unique_ptr<CClient>> fByAddress;
    mutable CAddressCounts fCounts;  // beside the records, for the session thread
    CClient* fHead = nullptr;        // newest
    CClient* fQuietest = nullptr;    // silent longest
    CClient* fLoudest = nullptr;     // heard last
    uint64_t fNextSerial = 1;
    source_index_t fByAudioSource;
    source_index_t fByVideoSource;
    std::unordered_multimap<std::string, CClient*> fByName;  // folded names of listed records
    std::atomic<int> fViewers{0};
    std::atomic<int> fAudioListeners{0};

    IRosterView* fView = nullptr;
    std::unique_ptr<ordered_rows_t> fRows;  // only while a view is attached

    std::atomic<size_t> fLimit;
    std::atomic<size_t> fCount{0};
    std::atomic<uint64_t> fDropped{0};
    std::atomic<bool> fLimitPending{false};
    bool fLimitReported = false;
};
