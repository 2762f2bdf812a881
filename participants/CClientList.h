#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CMutex.h"
#include "foundation/CPeriodical.h"
#include "participants/ClientCompare.h"
#include "participants/IRosterObserver.h"
#include "session/OpenContinue.h"
#include "video/VideoDecoderFactory.h"

class CAudioCodec;
class CClient;
class IRosterContext;
class IVideoFrameObserver;

// The session's roster: the participants currently known, created and updated from their
// announcements, removed when they leave or fall silent, sorted for display, and asked who
// wants the local video or audio. One lock (recursive) guards the list and every record
// change, because the session thread accounts datagrams and builds entries while the main
// thread updates.
class CClientList : public CPeriodical {
public:
    explicit CClientList(IRosterContext& context);
    ~CClientList() override;

    void SetObserver(IRosterObserver* observer) { fObserver = observer; }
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

    CClient* FindClient(uint32_t address, bool create);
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
    // Calls `visit` for every record in list order (newest first) under the lock.
    void ForEach(const std::function<void(CClient&)>& visit);

    // Display order.
    uint32_t GetSortOrder() const { return fSortOrder; }
    bool SetSortOrder(uint32_t order);
    void CheckSortOrder(uint32_t order);
    void UpdateDisplay();
    void ForceUpdate();
    std::vector<CClient*> SortedClients();

    // Expires silent participants now (the idle task does it every 3 seconds).
    void ExpirePass();
    void DoSpendTime() override;

    // Called by the records.
    void ClientArrived(CClient& client);
    void ClientChanged(CClient& client);

private:
    void RemoveAt(size_t index, IRosterObserver::ELeave reason);

    IRosterContext& fContext;
    IRosterObserver* fObserver = nullptr;
    std::string fTitle;
    mutable CMutex fLock;
    uint32_t fSortOrder = kSortName;
    std::vector<std::unique_ptr<CClient>> fClients;  // front = head = newest
    CVideoDecoderFactory fDefaultVideoDecoders;
    IVideoDecoderFactory* fVideoFactory = &fDefaultVideoDecoders;
    IVideoFrameObserver* fVideoObserver = nullptr;
    bool fDirty = true;
    uint32_t fLastExpiryTick;
    uint32_t fLastRefreshTick = 0;
    AudioDecoderFactory fDecoderFactory;
};
