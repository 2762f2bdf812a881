/*
 * Exercises the session layer's network helpers on the local machine: a fake clock for uptime,
 * pure address conversions, pipe reads with give-up callbacks, threaded name lookups, interface
 * lookups, and the public-address query against a loopback HTTP server running in a thread. Tests
 * that change process-wide state, such as the clock or an environment variable, restore it before
 * returning so later tests see the defaults. In these tests a callback returning zero lets a
 * blocking helper keep waiting, and a nonzero return makes it give up.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/CClock.h"
#include "foundation/CReference.h"
#include "session/InterfaceAddress.h"
#include "session/NetUtils.h"
#include "session/PublicAddress.h"
#include "session/Resolver.h"

namespace {

// inet_addr yields the address in network byte order, the same form the helpers below are given
// and compared against.
uint32_t Ip(const char* dotted) {
    return inet_addr(dotted);
}

TEST(NetUtils, UptimeCountsMillisecondsFromTheFirstCall) {
    // Installing the fake clock before the first uptime call makes that call the zero point;
    // SetClock(nullptr) at the end stops the global clock from pointing at this local fake once it
    // goes out of scope.
    CFakeClock clock;
    SetClock(&clock);
    EXPECT_EQ(uptime(), 0u);
    clock.AdvanceMillis(1500);
    EXPECT_EQ(uptime(), 1500u);
    SetClock(nullptr);
}

TEST(NetUtils, AddressHelpers) {
    EXPECT_TRUE(LoopBackAddress(Ip("127.0.0.1")));
    EXPECT_TRUE(LoopBackAddress(Ip("127.255.0.9")));
    EXPECT_FALSE(LoopBackAddress(Ip("128.0.0.1")));
    EXPECT_FALSE(LoopBackAddress(Ip("1.0.0.127")));

    EXPECT_EQ(compareaddresses(Ip("10.0.0.2"), Ip("10.0.0.1")), 1);
    EXPECT_EQ(compareaddresses(Ip("9.255.255.255"), Ip("10.0.0.0")), -1);
    EXPECT_EQ(compareaddresses(Ip("10.0.0.1"), Ip("10.0.0.1")), 0);
    EXPECT_EQ(compareaddresses(Ip("1.0.0.2"), Ip("2.0.0.1")), -1);  // host order, not memory

    sockaddr_in address;
    // Filling with 0xAB first shows that setsockaddr writes every field, including clearing
    // sin_zero, and does not depend on a zeroed struct.
    std::memset(&address, 0xAB, sizeof address);
    setsockaddr(&address, Ip("10.1.2.3"), 7648);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(address.sin_port, htons(7648));
    EXPECT_EQ(address.sin_addr.s_addr, Ip("10.1.2.3"));
    EXPECT_EQ(address.sin_zero[0], 0);

    // make_addr_str writes a length-prefixed string with the count in text[0], so 16 bytes hold
    // the longest dotted form (15 characters) plus its length byte.
    uint8_t text[16];
    make_addr_str(text, Ip("192.168.100.200"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "192.168.100.200");
    // Input with fewer than four dotted parts, or a null pointer, gives 0.
    EXPECT_EQ(DottedToAddress("10.0.0.1"), Ip("10.0.0.1"));
    EXPECT_EQ(DottedToAddress("10.0.0"), 0u);
    EXPECT_EQ(DottedToAddress(nullptr), 0u);
}

// Callback that tells the helper to stop at its first check.
int GiveUp(void*) {
    return 1;
}

// Callback that counts each call and lets the helper continue; argument must point at an int.
int CountCalls(void* argument) {
    ++*static_cast<int*>(argument);
    return 0;
}

TEST(NetUtils, ReadHelpersOnAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    char buffer[16] = {};
    // Nothing has been written yet, so the 0.01 time-out expires and the read returns 0 instead of
    // blocking.
    EXPECT_EQ(timed_read(fds[0], buffer, sizeof buffer, 0.01), 0);  // time-out
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    EXPECT_EQ(timed_read(fds[0], buffer, sizeof buffer, 1), 3);

    ASSERT_EQ(write(fds[1], "whole answer", 12), 12);
    // Closing the write end gives the reader end of file, which is what lets read_response finish
    // with the whole text; the caller owns the result and frees it with std::free.
    close(fds[1]);
    int calls = 0;
    char* text = read_response(fds[0], &CountCalls, &calls);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "whole answer");
    EXPECT_GT(calls, 0);
    std::free(text);
    close(fds[0]);

    ASSERT_EQ(pipe(fds), 0);
    // The write end of this fresh pipe stays open, so the read can never finish on its own; only
    // GiveUp's nonzero return ends it, and the result is null.
    EXPECT_EQ(read_response(fds[0], &GiveUp, nullptr), nullptr);
    close(fds[0]);
    close(fds[1]);
}

TEST(Resolver, LooksUpNamesWithoutBlocking) {
    uint32_t address = 0;
    int calls = 0;
    // The callback may be null, and a dotted address comes back as its own value.
    EXPECT_EQ(gethostbyname_thread("localhost", &CountCalls, &calls, &address), 0);
    EXPECT_EQ(address, Ip("127.0.0.1"));
    EXPECT_EQ(gethostbyname_thread("127.0.0.5", nullptr, nullptr, &address), 0);
    EXPECT_EQ(address, Ip("127.0.0.5"));
    EXPECT_EQ(GetHostByName("127.0.0.6", &address), 0);
    EXPECT_EQ(address, Ip("127.0.0.6"));

    // Both an empty name and a 300-character name are rejected with -1.
    EXPECT_EQ(gethostbyname_thread("", nullptr, nullptr, &address), -1);
    EXPECT_EQ(gethostbyname_thread(std::string(300, 'a').c_str(), nullptr, nullptr, &address), -1);

    std::string name;
    // Reverse lookup of loopback only has to produce a non-empty name, because the exact name
    // depends on the host.
    EXPECT_EQ(gethostbyaddr_thread(Ip("127.0.0.1"), &name, nullptr, nullptr), 0);
    EXPECT_FALSE(name.empty());
}

TEST(Resolver, AnAbandonedLookupReturnsAtOnceAndTheWorkerCleansUp) {
    // The baseline count that the worker's record must return to once it is released.
    const size_t before = heap_registry::Count();
    uint32_t address = 0;
    // GiveUp makes the call return -1 at once and leaves address untouched while the lookup
    // carries on in its worker.
    EXPECT_EQ(gethostbyname_thread("localhost", &GiveUp, nullptr, &address), -1);
    EXPECT_EQ(address, 0u);
    // The worker still holds the record; it frees it when the lookup ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls for up to 10 seconds, because the system lookup inside the worker can take a while
    // before the record is freed.
    while (heap_registry::Count() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_LE(heap_registry::Count(), before);
}

TEST(InterfaceAddress, FromTheRouteToADestination) {
    uint32_t address = 0;
    EXPECT_EQ(getinterfaceaddressbydest(Ip("127.0.0.1"), &address, nullptr, nullptr), 0);
    EXPECT_EQ(address, Ip("127.0.0.1"));
    EXPECT_EQ(getinterfaceaddress("lo", &address), 0);
    EXPECT_EQ(address, Ip("127.0.0.1"));
    EXPECT_NE(getinterfaceaddress("no-such-if9", &address), 0);
}

TEST(PublicAddress, ResponseTable) {
    struct Case {
        const char* body;
        const char* address;  // null: no address
    };
    // The cases show the rule: the result is the first dotted address after a colon, with a '<'
    // later in the text. A body with no colon, no closing '<', something other than four parts, or
    // a part over 255 gives 0.
    const Case cases[] = {
        {"<html><body>Current IP Address: 203.0.113.9</body></html>", "203.0.113.9"},
        {"IP:203.0.113.9<", "203.0.113.9"},
        {"a: 1.2.3.4 <b>: 5.6.7.8<", "1.2.3.4"},
        {"no colon 1.2.3.4<", nullptr},
        {"colon: 1.2.3.4 but no end", nullptr},
        {"x: not an address<", nullptr},
        {"x: 1.2.3.4.5<", nullptr},
        {"x: 999.2.3.4<", nullptr},
        {"x:<", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(ParsePublicAddressResponse(c.body), c.address ? Ip(c.address) : 0u);
    }
}

TEST(PublicAddress, UrlComesFromTheSettingTheEnvironmentOrTheDefault) {
    // The precedence is explicit setting, then environment variable, then built-in default; the
    // variable is cleared first so a value inherited from the shell cannot change the outcome.
    unsetenv(kPublicAddressURLVariable);
    EXPECT_EQ(PublicAddressURL(""), kDefaultPublicAddressURL);
    setenv(kPublicAddressURLVariable, "http://127.0.0.1:9/ip", 1);
    EXPECT_EQ(PublicAddressURL(""), "http://127.0.0.1:9/ip");
    EXPECT_EQ(PublicAddressURL("http://127.0.0.1:8/x"), "http://127.0.0.1:8/x");
    unsetenv(kPublicAddressURLVariable);
}

// A loopback HTTP server that answers `count` requests with one status and body.
class CTinyHttpServer {
public:
    CTinyHttpServer(int status, std::string body, int count)
        : fStatus(status), fBody(std::move(body)) {
        // Binding to port 0 lets the system choose a free port, which getsockname reads back for
        // Url(). The thread starts only after listen, so a client that connects early waits in the
        // backlog of 4.
        fListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address;
        setsockaddr(&address, htonl(INADDR_LOOPBACK), 0);
        bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fListener, 4);
        socklen_t length = sizeof address;
        getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
        fThread = std::thread([this, count] {
            for (int i = 0; i < count; ++i)
                ServeOne();
        });
    }
    // Joining waits until count connections have been served, so each test must make exactly that
    // many requests or the destructor stays blocked in accept.
    ~CTinyHttpServer() {
        fThread.join();
        close(fListener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(fPort) + "/ip"; }

private:
    void ServeOne() {
        const int connection = accept(fListener, nullptr, nullptr);
        if (connection < 0)
            return;
        // Reads up to the blank line that ends the headers, or until the peer closes. The request
        // is never inspected: every request gets the same reply.
        std::string request;
        char buffer[512];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        // An exact Content-Length together with Connection: close tells the client where the body
        // ends.
        const std::string response = "HTTP/1.1 " + std::to_string(fStatus) +
                                     " X\r\nContent-Length: " + std::to_string(fBody.size()) +
                                     "\r\nConnection: close\r\n\r\n" + fBody;
        [[maybe_unused]] ssize_t written = write(connection, response.data(), response.size());
        close(connection);
    }

    int fStatus;
    std::string fBody;
    int fListener = -1;
    uint16_t fPort = 0;
    std::thread fThread;
};

TEST(PublicAddress, FetchesFromTheConfiguredService) {
    struct Case {
        int status;
        const char* body;
        int result;
        const char* address;
    };
    // A 404 fails even though its body contains an address, and a 200 without an address fails
    // too; in both cases address stays 0.
    const Case cases[] = {
        {200, "<html><body>Current IP Address: 198.51.100.4</body></html>", 0, "198.51.100.4"},
        {404, "<html><body>Not here: 198.51.100.4</body></html>", -1, nullptr},
        {200, "", -1, nullptr},
        {200, "no address here", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CTinyHttpServer server(c.status, c.body, 1);
        uint32_t address = 0;
        int calls = 0;
        EXPECT_EQ(getmyip(server.Url().c_str(), &address, &CountCalls, &calls), c.result);
        EXPECT_EQ(address, c.address ? Ip(c.address) : 0u);
    }
    uint32_t address = 0;
    // An empty URL fails with -1.
    EXPECT_EQ(getmyip("", &address, nullptr, nullptr), -1);
}

}  // namespace
