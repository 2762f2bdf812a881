#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/NetUtils.h"

class CConnection;

// What a session needs from its owner (the main window, or the headless client): dialogs,
// and being told when to disconnect. Called on the main thread.
class ISessionHost {
public:
    enum class EMessage { kMessageOfTheDay, kRefusal };

    virtual ~ISessionHost() = default;

    // Unless the start is quick: the conference to join on the reflector at `address`
    // (network order) and `port`, starting from `*conferenceId`, while `idle` keeps being
    // called during slow steps. 0 goes on with `*conferenceId`; nonzero gives up the start.
    virtual int ChooseConference(uint32_t address, uint16_t port, uint16_t* conferenceId,
                                 idle_func_t idle, void* argument) {
        return 0;
    }
    // The reflector's host name did not resolve.
    virtual void HostNotFound(std::string_view host) = 0;
    // The session is running: the chat window and log learn where we are.
    virtual void SessionStarted(CConnection& session) {}
    // A message of the day or a refusal, shown titled with the reflector's description.
    virtual void ShowMessage(EMessage kind, std::string_view text) = 0;
    // The session ended itself (refusal, address mismatch, a direct peer left): the owner
    // disconnects, without blocking.
    virtual void DisconnectSoon() = 0;
    // The address the reflector knows us by is not ours; 900 OK accepts it, 901 refuses.
    virtual int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) = 0;
    // The reflector asked to show the participant list.
    virtual void ShowClientList() {}
    // The session is closing: chat window and log say so.
    virtual void SessionClosing() {}
    // The session has closed and forgets its owner.
    virtual void Disconnected() {}
};

// The settings a session reads.
class ISessionSettings {
public:
    virtual ~ISessionSettings() = default;
    virtual int PacketSize() const = 0;  // the largest datagram wanted
    virtual bool FixAddressMismatch() const = 0;
    virtual bool UseRTP() const = 0;
    virtual std::string PublicAddressSetting() const { return {}; }
    // The public address the user accepted after a mismatch (network order), 0 if none.
    virtual uint32_t StoredPublicAddress() const = 0;
    virtual void StorePublicAddress(uint32_t address) = 0;
    // The local address sockets bind to (network order), 0 for any; lets several clients
    // share one machine on different loopback addresses.
    virtual uint32_t BindAddress() const { return 0; }
    // The user interface's language tag ("(en)") and the web address in our version text.
    virtual std::string LanguageTag() const { return "(en)"; }
    virtual std::string SiteAddress() const { return "https://zorvi.example.org/"; }
};
