#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/CDesktopNotification.h"
#include "session/IncomingCall.h"
#include "session/engine/CDirectCalls.h"
#include "session/engine/IDirectCallHost.h"

class CCommander;
class CConference;
class CDenyList;
class IPreferences;

// Direct calls in the application: the listener runs while the 'LSTN' preference wants it,
// each call is put to the user in dialog 150 (with a desktop notification when Zorvi is not
// in front), the rates come from and go back to the preferences, and refused names join the
// chat's deny list. Main thread only.
class CAppDirectCalls : private IDirectCallHost {
public:
    static constexpr int kDefaultRateKbps = 128;

    // Everything given outlives this object. `nickname` is the main window's name field;
    // `inFront` says whether one of our windows is active.
    CAppDirectCalls(CCommander* superCommander, const IPreferences& preferences,
                    CConference& conference, CDenyList& denyList,
                    std::function<std::string()> nickname, std::function<bool()> inFront);
    ~CAppDirectCalls() override;

    CDirectCalls& Calls() { return *fCalls; }
    CDesktopNotification& Notification() { return fNotification; }

    // The rates offered for a call: 'kDCTransmitRate'/'kDCReceiveRate', else the settings
    // file's 'PREF' 'DCTX'/'DCRX', else the default; and storing them in both.
    static void LoadRates(int* transmitKbps, int* receiveKbps);
    static void StoreRates(int transmitKbps, int receiveKbps);

private:
    // The chat's deny list, as the listener asks it.
    class CDenyAdapter : public ICallerDenyList {
    public:
        explicit CDenyAdapter(CDenyList& list) : fList(list) {}
        bool Denied(uint32_t networkAddress) override;
        bool Denied(std::string_view name) override;
        void Deny(std::string_view name) override;

    private:
        CDenyList& fList;
    };

    // IDirectCallHost
    bool ListenerEnabled() const override;
    uint32_t ListenAddress() const override;
    std::string CallNickname() const override { return fNickname(); }
    answer_t AnswerCall(const incoming_call_t& call) override;

    CCommander* fSuperCommander;
    const IPreferences& fPreferences;
    std::function<std::string()> fNickname;
    std::function<bool()> fInFront;
    CDenyAdapter fDenyList;
    CDesktopNotification fNotification;
    std::unique_ptr<CDirectCalls> fCalls;
};
