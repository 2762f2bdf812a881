#pragma once

#include <cstdint>

// What the address-mismatch rule needs from its session.
class IAddressMismatchHost {
public:
    virtual ~IAddressMismatchHost() = default;
    virtual bool GetFixAddressMismatch() const = 0;  // the preference
    virtual uint32_t GetPublicAddress() const = 0;   // network order
    virtual uint32_t GetRefAddress() const = 0;      // network order
    virtual void StopIdleTask() = 0;
    // Shows the address-mismatch dialog and returns its final message (900 OK, 901 Cancel).
    virtual int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) = 0;
    // The user agreed: the reported address becomes the public address and is stored.
    virtual void AcceptReportedAddress(uint32_t reportedAddress) = 0;
};

// The rule applied to the address the reflector says it knows us by. It looks only at the
// first datagram dispatched in a session, whatever that datagram carries.
class CAddressMismatch {
public:
    static constexpr int kMessageOK = 900;

    explicit CAddressMismatch(IAddressMismatchHost& host) : fHost(host) {}

    // A new session starts: the next dispatched datagram is examined again.
    void Reset() { fDone = false; }
    bool IsDone() const { return fDone; }

    // True when the session must end.
    bool DoAddressMismatch(uint32_t address);

private:
    IAddressMismatchHost& fHost;
    bool fDone = false;
};

// Whether `address` (network order) names no other host than ours or the reflector's.
bool AddressNeedsNoFix(uint32_t address, uint32_t publicAddress, uint32_t reflectorAddress);
