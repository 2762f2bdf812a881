// Chat text from the network: cleaning, word runs and links over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chat/core/ChatBytes.h"
#include "chat/ui/ChatText.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string clean = CleanChatText(reinterpret_cast<const char*>(data), size);
    Check(clean.size() <= kMaxChatTextLength);
    for (const char c : clean)
        Check(c == '\r' || IsPrintingByte(static_cast<uint8_t>(c)));

    // The runs must tile the cleaned text exactly: each starts where the last ended, is non-empty,
    // and alternates between word and non-word.
    std::size_t covered = 0;
    bool lastWasWord = false;
    for (const ChatRun& run : SplitChatRuns(clean)) {
        Check(run.start == covered && run.length > 0);
        // The first run has no predecessor, so covered == 0 exempts it.
        Check(covered == 0 || run.isWord != lastWasWord);
        covered += run.length;
        lastWasWord = run.isWord;
    }
    Check(covered == clean.size());

    const std::string_view text(clean);
    // Each "://" is probed, and any link found must hold the whole separator and end inside the
    // text.
    for (std::size_t p = text.find("://"); p != std::string_view::npos;
         p = text.find("://", p + 1)) {
        if (const auto link = FindLinkAt(text, p))
            Check(link->start <= p && link->end > p + 3 && link->end <= text.size());
    }
    // The step grows with the length, so there are about 16 probes at most: a 100-byte text steps
    // by 7, probing offsets 0, 7, …, 98.
    for (std::size_t offset = 0; offset < text.size(); offset += 1 + text.size() / 16) {
        if (const auto link = FindLinkAround(text, offset)) {
            Check(link->start <= offset && offset < link->end && link->end <= text.size());
            // The result is discarded, since the call only has to survive any link text.
            IsOpenableLink(text.substr(link->start, link->end - link->start));
        }
    }
    return 0;
}
