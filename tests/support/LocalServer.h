#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/ChildProcess.h"

// A port on a loopback address (TCP unless `type` says otherwise) that was free a moment ago.
inline int FreeLoopbackPort(int type = SOCK_STREAM, const char* host = "127.0.0.1") {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, host, &address.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

inline bool LoopbackPortAccepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

// A server program on 127.0.0.1 (a python3 command line, the free port appended as its last
// argument), ready once it accepts connections, ended by its PID.
class CLocalServer {
public:
    explicit CLocalServer(std::vector<std::string> words) : fPort(FreeLoopbackPort()) {
        words.push_back(std::to_string(fPort));
        fWords = std::move(words);
        for (std::string& word : fWords)
            fArgv.push_back(word.data());
        fArgv.push_back(nullptr);
        fParams.path = fArgv[0];
        fParams.argv = fArgv.data();
        if (runhelper(&fParams) != 0)
            return;
        // Waiting for a child to bind its port, not for a periodical.
        for (int attempt = 0; attempt < 3000 && !LoopbackPortAccepts(fPort); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~CLocalServer() {
        if (fParams.pid > 0) {
            kill(fParams.pid, SIGTERM);
            wait_helper(fParams.pid, nullptr);
        }
    }
    CLocalServer(const CLocalServer&) = delete;
    CLocalServer& operator=(const CLocalServer&) = delete;

    int Port() const { return fPort; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(fPort) + path;
    }
    bool Accepts() const { return LoopbackPortAccepts(fPort); }

private:
    int fPort;
    std::vector<std::string> fWords;
    std::vector<char*> fArgv;
    helper_params_t fParams;
};

// python3 -m http.server serving a folder.
class LocalWebServer : public CLocalServer {
public:
    explicit LocalWebServer(const std::string& folder)
        : CLocalServer({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                        "--directory", folder}) {}
};
