#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "directory/ReflectorRecord.h"
#include "foundation/ChildProcess.h"

// A private HOME with its XDG folders, removed again at the end.
class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/zorvi-directory-XXXXXX";
        fRoot = mkdtemp(pattern);
        setenv("HOME", fRoot.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (fRoot + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (fRoot + "/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (fRoot + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (fRoot + "/data").c_str(), 1);
    }
    ~TempHome() { std::system(("rm -rf '" + fRoot + "'").c_str()); }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Root() const { return fRoot; }

private:
    std::string fRoot;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// python3 -m http.server on 127.0.0.1 and a free port, serving a folder; ended by its PID.
class LocalWebServer {
public:
    explicit LocalWebServer(const std::string& folder) : fPort(FreePort()) {
        fWords = {"/usr/bin/python3", "-m",          "http.server", "--bind",
                  "127.0.0.1",        "--directory", folder,        std::to_string(fPort)};
        for (std::string& word : fWords)
            fArgv.push_back(word.data());
        fArgv.push_back(nullptr);
        fParams.path = fArgv[0];
        fParams.argv = fArgv.data();
        if (runhelper(&fParams) != 0)
            return;
        // Waiting for a child to bind its port, not for a periodical.
        for (int attempt = 0; attempt < 3000 && !Accepts(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~LocalWebServer() {
        if (fParams.pid > 0) {
            kill(fParams.pid, SIGTERM);
            wait_helper(fParams.pid, nullptr);
        }
    }
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(fPort) + path;
    }
    bool Accepts() const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(fPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);
        return ok;
    }

private:
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

    int fPort;
    std::vector<std::string> fWords;
    std::vector<char*> fArgv;
    helper_params_t fParams;
};

// The records of a database file as Berkeley DB's own dump tool lists them (hex format: a
// key line, then a value line), in the tool's order.
using DumpedRecord = std::pair<std::string, std::string>;

inline int FromHex(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

inline std::vector<DumpedRecord> DumpDatabase(const std::string& path) {
    std::vector<DumpedRecord> records;
    const std::string command = "db5.3_dump '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return records;
    char line[8192];
    bool inData = false;
    bool isKey = true;
    std::string key;
    while (std::fgets(line, sizeof(line), pipe)) {
        const std::string text(line);
        if (text.starts_with("HEADER=END")) {
            inData = true;
            continue;
        }
        if (!inData || text.starts_with("DATA=END"))
            continue;
        std::string bytes;
        for (size_t i = 1; i + 1 < text.size() && text[i] != '\n'; i += 2)
            bytes += static_cast<char>(FromHex(text[i]) * 16 + FromHex(text[i + 1]));
        if (isKey)
            key = bytes;
        else
            records.emplace_back(key, bytes);
        isKey = !isKey;
    }
    pclose(pipe);
    return records;
}

inline reflector_t MakeReflector(const std::string& name, const std::string& address,
                                 uint16_t confId = 0, int32_t maxSend = 0, int32_t maxRecv = 0) {
    reflector_t record;
    std::memset(&record, 0, sizeof(record));
    SetReflectorText(record.name, name);
    SetReflectorText(record.address, address);
    record.conf_id = confId;
    record.max_send = maxSend;
    record.max_recv = maxRecv;
    return record;
}
