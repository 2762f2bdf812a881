/*
 * Keeps a short list of handlers keyed by masked data type. For each queued protocol datagram it
 * decodes the header, applies the address-mismatch rule, and then calls the handler registered for
 * its type, if any.
 */
#include "session/CKorvanaDispatcher.h"

#include <algorithm>

void CKorvanaDispatcher::SetHandler(uint16_t dataType, korvana_handler_t handler) {
    // Masked like the type read at dispatch, so types differing only in masked-off bits share one
    // entry.
    dataType &= kDataTypeMask;
    auto it = std::find_if(fHandlers.begin(), fHandlers.end(),
                           [dataType](const auto& entry) { return entry.first == dataType; });
    if (!handler) {
        if (it != fHandlers.end())
            fHandlers.erase(it);
        return;
    }
    if (it != fHandlers.end())
        it->second = std::move(handler);
    else
        fHandlers.emplace_back(dataType, std::move(handler));
}

EDispatch CKorvanaDispatcher::DoKorvana(const uint8_t* datagram, int size) {
    if (!datagram || size < int(kKorvanaHeaderSize))
        return EDispatch::kIgnored;
    std::span<const uint8_t> bytes(datagram, size_t(size));
    const korvana_hdr_t header = *DecodeHeader(bytes);
    // The mismatch rule runs before any handler, so a datagram that ends the session is never
    // dispatched.
    if (fMismatch.DoAddressMismatch(header.dest_address)) {
        if (fOnMismatch)
            fOnMismatch();
        return EDispatch::kMismatch;
    }
    const uint16_t type = DataTypeOf(header);
    for (const auto& [handledType, handler] : fHandlers) {
        if (handledType == type) {
            handler(header, bytes);
            return EDispatch::kDispatched;
        }
    }
    return EDispatch::kIgnored;
}
