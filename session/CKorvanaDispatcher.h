#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "session/CAddressMismatch.h"
#include "session/KorvanaHeader.h"

// A handler gets the decoded header and every byte received (which may run past `length`);
// it checks its own minimum length before reading its payload.
using korvana_handler_t =
    std::function<void(const korvana_hdr_t& header, std::span<const uint8_t> datagram)>;

enum class EDispatch : uint8_t {
    kDispatched,  // a handler took it
    kIgnored,     // no handler for its type (or too short to carry a header)
    kMismatch,    // the address-mismatch rule ended the session
};

// The main thread's dispatcher for queued protocol datagrams (`DoKorvana`): the
// address-mismatch rule first, then a table of handlers by data type that the session fills.
class CKorvanaDispatcher {
public:
    explicit CKorvanaDispatcher(CAddressMismatch& mismatch) : fMismatch(mismatch) {}

    // Replaces the handler of a data type (low 12 bits); an empty function removes it.
    void SetHandler(uint16_t dataType, korvana_handler_t handler);
    // Called when the rule reports a mismatch: halt the session and ask for a disconnect.
    void SetMismatchHandler(std::function<void()> handler) { fOnMismatch = std::move(handler); }

    EDispatch DoKorvana(const uint8_t* datagram, int size);

private:
    CAddressMismatch& fMismatch;
    std::vector<std::pair<uint16_t, korvana_handler_t>> fHandlers;
    std::function<void()> fOnMismatch;
};
