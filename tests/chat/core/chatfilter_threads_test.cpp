// The chat filter is changed on the main thread while the session thread asks it whose chat
// we accept for every announcement: the two must not race (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "chat/core/CChatFilter.h"
#include "tests/chat/core/ChatStores.h"

TEST(ChatFilterThreads, TogglingWhileAnotherThreadAsksIsSafeAndEndsAsToggled) {
    ChatStores stores;
    CChatFilter filter(stores.Store(), stores.Legacy());
    std::atomic<bool> done{false};
    std::atomic<int> asked{0};
    std::thread announcer([&] {
        while (!done) {
            (void)filter.IsFiltered("bob");
            ++asked;
        }
    });
    for (int i = 0; i < 200; ++i)
        filter.ToggleFilter(i % 2 ? "carol" : "bob");
    done = true;
    announcer.join();
    EXPECT_GT(asked.load(), 0);
    EXPECT_FALSE(filter.IsFiltered("bob"));  // toggled 100 times
    EXPECT_FALSE(filter.IsFiltered("carol"));
}
