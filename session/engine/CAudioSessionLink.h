#pragma once

#include "audio/IAudioSession.h"
#include "foundation/CRefHolder.h"
#include "session/engine/CConnection.h"

// A session as the talking side sees it, holding one reference to it while attached.
// Any thread: every call goes to the session's own thread-safe operations.
class CAudioSessionLink : public IAudioSession {
public:
    explicit CAudioSessionLink(CConnection& session)
        : fSession(CRefHolder<CConnection>::Share(&session)) {}

    bool HasListeners() override { return fSession->HasListeners(); }
    int GetMaxSendKbps() override { return int(fSession->RateControl().GetMaxSend()); }
    int SendAudio(const uint8_t* data, int length, int codec, uint32_t timestamp) override {
        return fSession->SendAudio(data, length, codec, timestamp);
    }
    void SetAudioComponent(std::optional<uint8_t> announcedCodec) override {
        fSession->SetAudioComponent(announcedCodec);
    }
    CConnection* Session() const { return fSession.Get(); }

private:
    CRefHolder<CConnection> fSession;
};
