// Chat items, supervisor datagrams and announcements from a participant the roster knows,
// through the same handlers the session's dispatcher calls. The roster and its transport start
// afresh every few thousand inputs: announcements from ever new addresses would otherwise
// grow the roster without end, slowing every input and making a finding depend on all the
// inputs before it.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "participants/CClientList.h"
#include "session/OpenContinue.h"
#include "session/WireBytes.h"
#include "session/engine/CChatTransport.h"
#include "session/engine/IChatSink.h"
#include "tests/participants/FakeRosterContext.h"

namespace {

class NullSink : public IChatSink {
public:
    void ChatSent(std::string_view, std::optional<std::string_view>, std::string_view) override {}
    void ChatReceived(std::string_view s, std::optional<std::string_view>,
                      std::string_view t) override {
        // Touch every byte the transport hands out, so a view past the datagram shows up.
        volatile size_t sum = 0;
        for (char c : s)
            sum = sum + uint8_t(c);
        for (char c : t)
            sum = sum + uint8_t(c);
    }
};

struct Harness {
    Harness() {
        // A known sender: the fuzzed datagrams claim to come from it unless they say otherwise.
        oc_build_t build;
        build.source.publicAddress = inet_addr("10.0.0.2");
        build.nickname = "peer";
        std::vector<uint8_t> record(512);
        record.resize(BuildOpenContinue(build, record));
        roster.UpdateClient(record);
    }

    FakeRosterContext context;
    CClientList roster{context};
    NullSink sink;
    CChatTransport transport{roster,
                             context,
                             sink,
                             {[](std::span<const uint8_t>, uint32_t) {},
                              [](uint16_t type) {
                                  korvana_hdr_t h;
                                  BuildHeader(&h, {7648, inet_addr("10.0.0.1"), 1}, 7648, 0, type);
                                  return h;
                              },
                              [] { return std::string("me"); }},
                             1000};
};

constexpr int kInputsPerRoster = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Left alive at exit, like the process's other singletons.
    static Harness* harness = nullptr;
    static int inputs = 0;
    if (!harness || ++inputs == kInputsPerRoster) {
        delete harness;
        harness = new Harness;
        inputs = 0;
    }
    std::vector<uint8_t> datagram(data, data + size);
    // Acceptance has already held `length` to the bytes received; keep that promise.
    if (size >= kKorvanaHeaderSize && wire::GetU16(datagram.data() + kHdrLength) > size)
        wire::PutU16(datagram.data() + kHdrLength, uint16_t(size));
    const uint16_t type =
        size >= kKorvanaHeaderSize
            ? uint16_t(wire::GetU16(datagram.data() + kHdrDataType) & kDataTypeMask)
            : 0;
    if (type == kDataTypeChat)
        harness->transport.DoChatMessage(datagram);
    else if (type == kDataTypeSupervisor)
        harness->transport.DoSupervisor(datagram);
    else if (type == kDataTypeOpenContinue && CheckOpenContinue(datagram))
        harness->roster.UpdateClient(datagram);
    harness->transport.SendAvailableItemReport();
    return 0;
}
