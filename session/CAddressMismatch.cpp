/*
 * Checks once per session whether the reflector reports an address other than zero, loopback, ours
 * or the reflector's; if so it asks the user, who may adopt it.
 */
#include "session/CAddressMismatch.h"

#include "session/NetUtils.h"

bool AddressNeedsNoFix(uint32_t address, uint32_t publicAddress, uint32_t reflectorAddress) {
    return address == 0 || LoopBackAddress(address) || address == publicAddress ||
           address == reflectorAddress;
}

bool CAddressMismatch::DoAddressMismatch(uint32_t address) {
    if (!fHost.GetFixAddressMismatch() || fDone)
        return false;
    // Set before the test, so only the first datagram is examined.
    fDone = true;
    if (AddressNeedsNoFix(address, fHost.GetPublicAddress(), fHost.GetRefAddress()))
        return false;
    fHost.StopIdleTask();
    if (fHost.AskAddressMismatch(fHost.GetPublicAddress(), address) == kMessageOK)
        fHost.AcceptReportedAddress(address);
    // Either way the session ends; the user connects again with the right address.
    return true;
}
