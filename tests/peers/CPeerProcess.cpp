/*
 * Runs a program with pipes on its standard input and output and exchanges lines with it. Start
 * launches it through runhelper. WriteLine and CloseInput feed its input. ReadLine buffers output
 * in fPending and returns whole lines, recording each in fLines, which WaitFor and Count search.
 * Kill and WaitForExit reap the child and set fPid to -1, so the destructor only kills a child not
 * yet collected. Free functions build paths from the environment, derive per-process loopback
 * addresses and start the test reflector and zorvi-cli.
 */
#include "tests/peers/CPeerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "foundation/ChildProcess.h"

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CPeerProcess::~CPeerProcess() {
    if (fPid > 0)
        Kill(SIGKILL);
    CloseInput();
    if (fOut >= 0)
        close(fOut);
}

// argv points into words, so words must stay alive across runhelper. argv[0] is the path itself
// and the array ends with nullptr as exec expects.
bool CPeerProcess::Start(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    helper_params_t params;
    params.flags = kHelperReadOutput | kHelperWriteInput;
    params.path = path.c_str();
    params.argv = argv.data();
    if (runhelper(&params) != 0)
        return false;
    fPid = params.pid;
    fIn = params.to_child;
    fOut = params.from_child;
    return true;
}

// Retries on EINTR and continues a partial write where it stopped. Returns false after CloseInput,
// or when write fails or writes nothing.
bool CPeerProcess::WriteLine(const std::string& line) {
    if (fIn < 0)
        return false;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fIn, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void CPeerProcess::CloseInput() {
    if (fIn >= 0)
        close(fIn);
    fIn = -1;
}

// A buffered line is returned without polling. Otherwise polls for the time left, appends up to
// 4096 bytes and loops. The deadline is fixed at entry, so EINTR retries do not extend it; with
// timeout 0 it never polls. End of output closes fOut, after which only buffered lines come back;
// a last line without a newline is never returned.
bool CPeerProcess::ReadLine(std::string& line, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        const size_t newline = fPending.find('\n');
        if (newline != std::string::npos) {
            line = fPending.substr(0, newline);
            fPending.erase(0, newline + 1);
            fLines.push_back(line);
            return true;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0 || fOut < 0)
            return false;
        pollfd p{fOut, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(fOut, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fOut);
            fOut = -1;
            return false;
        }
        fPending.append(buffer, size_t(n));
    }
}

namespace {

bool ContainsAll(const std::string& line, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (line.find(part) == std::string::npos)
            return false;
    }
    return true;
}

}  // namespace

// Each ReadLine gets the remaining time, clamped to 0, so the whole wait stays within timeoutMs.
std::string CPeerProcess::WaitFor(const std::vector<std::string>& parts, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    std::string line;
    while (ReadLine(line, int(std::max<int64_t>(0, deadline - NowMs())))) {
        if (ContainsAll(line, parts))
            return line;
    }
    return {};
}

// Searches only fLines, so lines dropped by ClearLines are not counted.
int CPeerProcess::Count(const std::vector<std::string>& parts) const {
    int count = 0;
    for (const std::string& line : fLines)
        count += ContainsAll(line, parts) ? 1 : 0;
    return count;
}

// waitpid blocks until the child has ended; the raw wait status is returned, not an exit code.
int CPeerProcess::Kill(int signal) {
    if (fPid <= 0)
        return -1;
    kill(fPid, signal);
    int status = 0;
    waitpid(fPid, &status, 0);
    fPid = -1;
    return status;
}

// Polls every 10 ms. Death by a signal and time-out both give -1, and on time-out the child is
// killed with SIGKILL.
int CPeerProcess::WaitForExit(int timeoutMs) {
    if (fPid <= 0)
        return -1;
    const int64_t deadline = NowMs() + timeoutMs;
    int status = 0;
    while (NowMs() < deadline) {
        const pid_t done = waitpid(fPid, &status, WNOHANG);
        if (done == fPid) {
            fPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(10'000);
    }
    Kill(SIGKILL);
    return -1;
}

// Falls back to the current directory when the variable is unset.
std::string BuildPath(const std::string& relative) {
    const char* dir = std::getenv("ZORVI_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/" + relative;
}

std::string SourcePath(const std::string& relative) {
    const char* dir = std::getenv("ZORVI_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/" + relative;
}

std::string UniqueLoopbackAddress(int host) {
    // Tests run in parallel processes: the process ID keeps their addresses apart.
    const int pid = int(getpid());
    return "127." + std::to_string(20 + pid % 200) + "." + std::to_string((pid / 200) % 250 + 1) +
           "." + std::to_string(host);
}

// Starting through env finds python3 on PATH. The +8 skips "port": and its space, so "port": 40123
// gives 40123.
int StartTestReflector(CPeerProcess& reflector, int timeoutMs) {
    if (!reflector.Start("/usr/bin/env", {"python3", SourcePath("tests/peers/reflector.py"),
                                          "--bind", UniqueLoopbackAddress(1), "--port", "0"}))
        return -1;
    const std::string listening = reflector.WaitFor({"\"listening\""}, timeoutMs);
    const size_t at = listening.find("\"port\": ");
    if (at == std::string::npos)
        return -1;
    return std::atoi(listening.c_str() + at + 8);
}

// The result of Start is not checked; callers see failure through IsRunning. Host 1 is the
// reflector's, so clients use other hosts.
std::unique_ptr<CPeerProcess> StartCliClient(int reflectorPort, const std::string& name, int host,
                                             const std::vector<std::string>& extra) {
    auto client = std::make_unique<CPeerProcess>();
    std::vector<std::string> arguments = {
        "--connect",  UniqueLoopbackAddress(1) + ":" + std::to_string(reflectorPort),
        "--nickname", name,
        "--bind",     UniqueLoopbackAddress(host),
        "--timeout",  "10"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    client->Start(BuildPath("cli/zorvi-cli"), arguments);
    return client;
}

// arguments must not be empty; its first entry is both the program and argv[0]. Input is closed at
// once so the program sees end of file on its input.
bool RunToEnd(const std::vector<std::string>& arguments) {
    CPeerProcess tool;
    if (!tool.Start(arguments.front(), {arguments.begin() + 1, arguments.end()}))
        return false;
    tool.CloseInput();
    return tool.WaitForExit(60'000) == 0;
}

// stoll stops at the first non-digit, so "count": 42, gives 42; it throws when no number follows.
// An absent key and a value of -1 look the same.
long long JsonNumber(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const size_t at = line.find(marker);
    return at == std::string::npos ? -1 : std::stoll(line.substr(at + marker.size()));
}
