#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A program a test starts with pipes on its standard input and output and talks to line by
// line: the test reflector and zorvi-cli. Waits are bounded by a deadline, never open-ended.
class CPeerProcess {
public:
    CPeerProcess() = default;
    ~CPeerProcess();
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    bool Start(const std::string& path, const std::vector<std::string>& arguments);
    bool IsRunning() const { return fPid > 0; }
    int GetPid() const { return fPid; }

    bool WriteLine(const std::string& line);
    void CloseInput();

    // The next line of output within `timeoutMs`; false at end of output or time-out.
    bool ReadLine(std::string& line, int timeoutMs);
    // Reads until a line contains every one of `parts`; that line, or "" on time-out. Lines
    // read on the way are kept in Lines().
    std::string WaitFor(const std::vector<std::string>& parts, int timeoutMs);
    const std::vector<std::string>& Lines() const { return fLines; }
    // Forgets the lines read so far (a long run reading many lines keeps its memory flat).
    void ClearLines() { fLines.clear(); }
    // How many lines read so far contain every one of `parts`.
    int Count(const std::vector<std::string>& parts) const;

    // Signals the process (by its own PID) and collects it: its wait status.
    int Kill(int signal);
    // Waits at most `timeoutMs` for the process to end by itself: its exit status, -1 if it
    // had to be killed.
    int WaitForExit(int timeoutMs);

private:
    int fPid = -1;
    int fIn = -1;
    int fOut = -1;
    std::string fPending;
    std::vector<std::string> fLines;
};

// Where the build put its programs and the sources are (set by the test harness).
std::string BuildPath(const std::string& relative);
std::string SourcePath(const std::string& relative);

// A loopback address of 127.0.0.0/8 that no other test running at the same time uses.
std::string UniqueLoopbackAddress(int host);

// Starts the test reflector (tests/peers/reflector.py) in `reflector` on
// UniqueLoopbackAddress(1); the UDP port it took, or -1 when it did not come up in time.
int StartTestReflector(CPeerProcess& reflector, int timeoutMs);

// zorvi-cli joining the test reflector at `reflectorPort` as `name`, bound to
// UniqueLoopbackAddress(host), giving up after 10 s of silence, with `extra` arguments (not
// running when it could not be started).
std::unique_ptr<CPeerProcess> StartCliClient(int reflectorPort, const std::string& name, int host,
                                             const std::vector<std::string>& extra = {});

// Runs a program to its end without a shell; true when it exited with 0 within a minute.
bool RunToEnd(const std::vector<std::string>& arguments);

// The number after `"key":` in an event line, or -1 without one.
long long JsonNumber(const std::string& line, const std::string& key);
