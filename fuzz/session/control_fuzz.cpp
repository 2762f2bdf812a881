// The control service's messages as a reflector might send them: the first byte chooses how
// the stream is split into reads, the rest is the stream the list exchange reads (framing,
// skipped messages, the list's lines and IDs).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "session/ConferenceList.h"
#include "session/ControlMessage.h"

namespace {

class Stream : public IControlStream {
public:
    Stream(std::span<const uint8_t> bytes, size_t piece) : fBytes(bytes), fPiece(piece) {}
    int Read(uint8_t* buffer, size_t size, int) override {
        if (fAt == fBytes.size())
            return -1;
        const size_t n = std::min({size, fPiece, fBytes.size() - fAt});
        std::copy_n(fBytes.begin() + long(fAt), n, buffer);
        fAt += n;
        return int(n);
    }
    bool Write(std::span<const uint8_t>) override { return true; }

private:
    std::span<const uint8_t> fBytes;
    size_t fPiece;
    size_t fAt = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    const std::span<const uint8_t> stream(data + 1, size - 1);

    Stream reader(stream, piece);
    std::vector<conference_t> list;
    RequestConferenceList(reader, &list, kMaxConferences, {nullptr, nullptr, 0});
    for (const conference_t& conference : list) {
        if (conference.description.size() > kMaxDescription)
            __builtin_trap();
    }
    if (list.size() > kMaxConferences)
        __builtin_trap();

    // The list parser alone, on bodies the framing would never let through whole.
    const std::vector<conference_t> lines = ParseConferenceList(stream, 8);
    if (lines.size() > 8)
        __builtin_trap();
    DecodeControlHeader(stream);
    return 0;
}
