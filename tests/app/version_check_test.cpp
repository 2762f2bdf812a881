// The version check: the number read from the version file, and the whole check against a
// local web server (newer, equal, unreadable, down, and one that never answers).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "app/CVersionCheck.h"
#include "foundation/CRepeater.h"
#include "foundation/WebFetch.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(VersionNumber, IsTheLeadingDigits) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"110009", 110009},
        {"110009\n", 110009},
        {"110009abc", 110009},
        {"120000 newest", 120000},
        {"v110009", 0},
        {" 110009", 0},
        {"", 0},
        {"0042", 42},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"99999999999999999999999", 4294967295u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVersionCheck::ParseVersionNumber(reinterpret_cast<const uint8_t*>(c.text),
                                                    std::strlen(c.text)),
                  c.expected)
            << c.text;
    }
}

// Turns the main loop until the running check has finished on the main thread.
void RunUntilCheckEnds() {
    while (CVersionCheck::IsChecking()) {
        CRepeaterLoop::Main().RunPass();
        usleep(5'000);  // the worker thread needs the time, not a periodical
    }
}

// What the prompt saw; none when it was not asked.
std::optional<uint32_t> CheckAgainst(const std::string& url) {
    std::optional<uint32_t> offered;
    CVersionCheck::StartChecking(true, url, [&](uint32_t latest) { offered = latest; });
    RunUntilCheckEnds();
    return offered;
}

class VersionCheck : public ::testing::Test {
protected:
    TempFolder fFolder;
};

TEST_F(VersionCheck, OffersOnlyANewerVersion) {
    LocalWebServer server(fFolder.Path());
    ASSERT_TRUE(server.Accepts());
    struct Case {
        const char* body;
        std::optional<uint32_t> offered;
    };
    const Case cases[] = {
        {"110009\n", 110009},
        {"110009beta", 110009},
        {"110008\n", std::nullopt},
        {"100000\n", std::nullopt},
        {"latest: 200000\n", std::nullopt},
    };
    for (const Case& c : cases) {
        std::ofstream(fFolder.Path() + "/version.txt", std::ios::trunc) << c.body;
        EXPECT_EQ(CheckAgainst(server.Url("/version.txt")), c.offered) << c.body;
    }
    // A missing file is an error page, whatever digits it holds.
    EXPECT_EQ(CheckAgainst(server.Url("/missing.txt")), std::nullopt);
}

TEST_F(VersionCheck, ADownServerOffersNothing) {
    const int port = FreeLoopbackPort();
    EXPECT_EQ(CheckAgainst("http://127.0.0.1:" + std::to_string(port) + "/version.txt"),
              std::nullopt);
}

TEST_F(VersionCheck, IsSwitchedOffByTheSetting) {
    bool asked = false;
    CVersionCheck::StartChecking(false, "http://127.0.0.1:9/version.txt",
                                 [&](uint32_t) { asked = true; });
    EXPECT_FALSE(CVersionCheck::IsChecking());
    EXPECT_FALSE(asked);
}

TEST_F(VersionCheck, AServerThatNeverAnswersDoesNotHoldUpTheCaller) {
    // Accepts connections and says nothing.
    CLocalServer silent({"/usr/bin/python3", "-c",
                         "import socket,sys,time\n"
                         "s=socket.socket(); s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                         "s.listen(); time.sleep(600)"});
    ASSERT_TRUE(silent.Accepts());
    const web_fetch_limits_t saved = get_url_limits();
    web_fetch_limits_t quick = saved;
    quick.lowSpeedTimeSeconds = 1;
    quick.totalTimeoutSeconds = 2;
    set_url_limits(quick);

    bool asked = false;
    CVersionCheck::StartChecking(true, silent.Url("/version.txt"), [&](uint32_t) { asked = true; });
    // The caller got control back while the fetch is still waiting for its answer.
    EXPECT_TRUE(CVersionCheck::IsChecking());
    // A second start while one runs makes no second check.
    CVersionCheck::StartChecking(true, silent.Url("/version.txt"), [&](uint32_t) { asked = true; });
    RunUntilCheckEnds();
    EXPECT_FALSE(asked);
    set_url_limits(saved);
}

}  // namespace
