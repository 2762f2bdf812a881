/*
 * Tests get_url against two local HTTP servers started once for the whole suite: python's static
 * file server over a temporary folder, and a scripted server for what the file server lacks. Each
 * test saves the process-wide fetch limits in SetUp and restores them in TearDown, so a test that
 * tightens them with set_url_limits cannot leak into the next. The tests cover body and status
 * retrieval, the user agent and redirects, connection failure, the low-speed and size caps, and
 * text that is no http address.
 */
#include "foundation/WebFetch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ChildProcess.h"
#include "tests/support/LocalServer.h"

namespace {

// Serves what python3 -m http.server cannot: the request's User-Agent, a stalled body and
// an endless one.
constexpr const char* kScript = R"PY(
import http.server, sys, time
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args): pass
    def do_GET(self):
        if self.path == "/agent":
            body = (self.headers.get("User-Agent") or "<none>").encode()
            self.send_response(200); self.send_header("Content-Length", str(len(body)))
            self.end_headers(); self.wfile.write(body); return
        if self.path == "/slow":
            self.send_response(200); self.send_header("Content-Length", "1000")
            self.end_headers(); self.wfile.write(b"partial"); self.wfile.flush()
            time.sleep(30); return
        if self.path == "/endless":
            self.send_response(200); self.end_headers()
            try:
                while True: self.wfile.write(b"x" * 4096)
            except Exception: return
        if self.path == "/redirect":
            self.send_response(302); self.send_header("Location", "/agent")
            self.send_header("Content-Length", "0"); self.end_headers(); return
        self.send_response(404); self.send_header("Content-Length", "0"); self.end_headers()
server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
server.daemon_threads = True
server.serve_forever()
)PY";

class WebFetchTest : public ::testing::Test {
protected:
    // Creates the folder, writes the served files and the script into it, then starts both
    // servers; the script must be on disk before the second server is launched from it.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/zorvi-web-XXXXXX";
        // mkdtemp replaces the XXXXXX in pattern itself and returns it, so sFolder receives the
        // unique folder name.
        sFolder = mkdtemp(pattern);
        std::ofstream(sFolder + "/list.txt") << "reflector one\nreflector two\n";
        // Exactly 2048 bytes, used both as a body that ends on a whole read piece and, in the cap
        // test, as a declared length above a cap of 100.
        std::ofstream(sFolder + "/exact.bin") << std::string(2048, 'e');
        std::ofstream(sFolder + "/server.py") << kScript;
        sFiles = new CLocalServer({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                   "--directory", sFolder});
        sScripted = new CLocalServer({"/usr/bin/python3", sFolder + "/server.py"});
    }
    static void TearDownTestSuite() {
        delete sFiles;
        delete sScripted;
        std::system(("rm -rf '" + sFolder + "'").c_str());
    }
    // The field holds a copy of the limits as they were, so TearDown undoes whatever
    // set_url_limits a test made.
    void SetUp() override { fSaved = get_url_limits(); }
    void TearDown() override { set_url_limits(fSaved); }

    static std::string Text(const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }

    static inline std::string sFolder;
    static inline CLocalServer* sFiles = nullptr;
    static inline CLocalServer* sScripted = nullptr;
    web_fetch_limits_t fSaved;
};

TEST_F(WebFetchTest, FetchesTheBody) {
    // Starts non-empty to show that get_url replaces the buffer's contents rather than appending
    // to them.
    std::vector<uint8_t> buffer = {'o', 'l', 'd'};
    long status = 0;
    // The status argument is optional, as the next call shows; when given, it receives the HTTP
    // status.
    EXPECT_EQ(get_url(sFiles->Url("/list.txt").c_str(), &buffer, "Zorvi/1.1a8-x86", &status), 0);
    EXPECT_EQ(Text(buffer), "reflector one\nreflector two\n");
    EXPECT_EQ(status, 200);

    // Exactly 2048 bytes: one full piece, then the end.
    EXPECT_EQ(get_url(sFiles->Url("/exact.bin").c_str(), &buffer, nullptr), 0);
    EXPECT_EQ(buffer.size(), 2048u);
}

TEST_F(WebFetchTest, SendsTheUserAgentAndFollowsRedirects) {
    std::vector<uint8_t> buffer;
    EXPECT_EQ(get_url(sScripted->Url("/agent").c_str(), &buffer, "Zorvi/1.1a8-x86"), 0);
    EXPECT_EQ(Text(buffer), "Zorvi/1.1a8-x86");
    // /redirect answers 302 pointing at /agent, so getting the agent text back shows the redirect
    // was followed and the user agent was sent again on the second request.
    EXPECT_EQ(get_url(sScripted->Url("/redirect").c_str(), &buffer, "Zorvi/1.1a8-x86"), 0);
    EXPECT_EQ(Text(buffer), "Zorvi/1.1a8-x86");
}

TEST_F(WebFetchTest, ErrorPageComesBackWithItsStatus) {
    std::vector<uint8_t> buffer;
    long status = 0;
    // An HTTP error is not a failure: get_url returns 0 and the buffer holds the server's error
    // page.
    EXPECT_EQ(get_url(sFiles->Url("/absent.txt").c_str(), &buffer, nullptr, &status), 0);
    EXPECT_EQ(status, 404);
    EXPECT_NE(Text(buffer).find("404"), std::string::npos) << Text(buffer);
}

TEST_F(WebFetchTest, ClosedPortFails) {
    std::vector<uint8_t> buffer = {'x'};
    long status = 7;
    std::string url = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    // On a failed connection get_url returns -1, empties the buffer that held 'x' and sets status
    // to 0 over its earlier 7.
    EXPECT_EQ(get_url(url.c_str(), &buffer, nullptr, &status), -1);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(status, 0);
}

TEST_F(WebFetchTest, StalledServerIsCutByTheLowSpeedTimeOut) {
    // /slow declares 1000 bytes, sends the 7 bytes of "partial" and then sleeps 30 seconds; with a
    // floor of 1 byte per second over 1 second, the fetch must give up well within 15 seconds and
    // keep the 7 bytes it already has.
    web_fetch_limits_t limits = fSaved;
    limits.lowSpeedBytesPerSecond = 1;
    limits.lowSpeedTimeSeconds = 1;
    set_url_limits(limits);
    std::vector<uint8_t> buffer;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get_url(sScripted->Url("/slow").c_str(), &buffer, nullptr), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(Text(buffer), "partial");
}

TEST_F(WebFetchTest, OversizedBodyIsCutByTheCap) {
    web_fetch_limits_t limits = fSaved;
    // /endless sends no length and never stops, so only this 10000-byte cap ends the fetch: the
    // result is -1, but the 200 status is still reported and at most 10000 bytes are kept.
    limits.maxBodyBytes = 10000;
    set_url_limits(limits);
    std::vector<uint8_t> buffer;
    long status = 0;
    EXPECT_EQ(get_url(sScripted->Url("/endless").c_str(), &buffer, nullptr, &status), -1);
    EXPECT_LE(buffer.size(), 10000u);
    EXPECT_EQ(status, 200);

    // A declared length above the cap is refused before the body is read.
    limits.maxBodyBytes = 100;
    set_url_limits(limits);
    EXPECT_EQ(get_url(sFiles->Url("/exact.bin").c_str(), &buffer, nullptr), -1);
    EXPECT_LE(buffer.size(), 100u);
}

// Empty text, other schemes, a missing host and a malformed scheme all return 0 and leave the
// buffer empty, unlike an unreachable http address, which returns -1.
TEST(WebFetch, TextsThatAreNoWebAddressGiveAnEmptyBody) {
    const char* cases[] = {
        "",        "not a url",           "ftp://127.0.0.1/file", "file:///etc/passwd",
        "http://", "gopher://127.0.0.1/", "http//127.0.0.1/"};
    for (const char* url : cases) {
        SCOPED_TRACE(url);
        std::vector<uint8_t> buffer = {'x'};
        EXPECT_EQ(get_url(url, &buffer, "agent"), 0);
        EXPECT_TRUE(buffer.empty());
    }
    std::vector<uint8_t> buffer = {'x'};
    // A null address behaves like the texts above, while a null buffer makes the call return -1.
    EXPECT_EQ(get_url(nullptr, &buffer, nullptr), 0);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(get_url("http://127.0.0.1/", nullptr, nullptr), -1);
}

}  // namespace
