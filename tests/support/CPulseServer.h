#pragma once

// A PulseAudio daemon of the test's own, for tests of the real sound path. These machines have
// no sound card, so the daemon runs in user mode without its default script, with a null sink
// (its monitor is the default source) and the native protocol on a socket in a temporary
// folder; a silent pacat stream keeps the sink running whatever its idle rules. PULSE_SERVER
// points the process's sound libraries at it. Set it up before PortAudio starts.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class CPulseServer {
public:
    ~CPulseServer() { Stop(); }

    static std::string FindProgram(const char* name) {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size()) {
            const size_t end = dirs.find(':', start);
            const std::string dir =
                dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return {};
    }

    // Starts `args` with stdin from `input` (or /dev/null) and stdout/stderr to `log`; the
    // PID or -1.
    static pid_t Spawn(const std::vector<std::string>& args, const std::string& input,
                       const std::string& log) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                         O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    // Waits (bounded) for a child that is expected to finish; its exit status, or -1 (then it
    // was killed and reaped).
    static int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    // Whether a child has ended (it is reaped then); its status in `status`.
    static bool HasExited(pid_t pid, int* status = nullptr) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) != pid)
            return false;
        if (status)
            *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return true;
    }

    static void Terminate(pid_t& pid) {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        WaitExit(pid, std::chrono::seconds(5));
        pid = -1;
    }

    // Starts the daemon with the null sink `sink`; empty on success, else why it could not
    // (the test is skipped then: the machine has no sound server to offer).
    std::string Start(const std::string& sink = "zorvi_null") {
        const std::string pulseaudio = FindProgram("pulseaudio");
        fPacat = FindProgram("pacat");
        fPactl = FindProgram("pactl");
        if (pulseaudio.empty() || fPacat.empty() || fPactl.empty())
            return "pulseaudio, pacat or pactl is not installed: no sound server for PortAudio";
        char templ[] = "/tmp/zorvi-pulse-XXXXXX";
        if (!mkdtemp(templ))
            return "no temporary folder";
        fDir = templ;
        for (const char* var : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            setenv(var, fDir.c_str(), 1);
        const std::string socket = fDir + "/native";
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        unsetenv("PULSE_SINK");
        unsetenv("PULSE_SOURCE");
        const std::string log = fDir + "/pulse.log";
        fDaemon =
            Spawn({pulseaudio, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--log-target=stderr", "-L", "module-null-sink sink_name=" + sink, "-L",
                   "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                  "", log);
        if (fDaemon <= 0)
            return "could not start pulseaudio";
        // Ready once its control client gets an answer (bounded: it may fail).
        bool ready = false;
        for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
            if (HasExited(fDaemon)) {
                fDaemon = -1;
                break;
            }
            if (access(socket.c_str(), F_OK) == 0)
                ready = Pactl({"info"});
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ready)
            return "a PulseAudio daemon could not start here (see " + log + ")";
        KeepAwake(sink);
        return {};
    }

    // Runs pactl with `args`; true when it succeeded.
    bool Pactl(const std::vector<std::string>& args) {
        std::vector<std::string> command = {fPactl};
        command.insert(command.end(), args.begin(), args.end());
        const pid_t pid = Spawn(command, "", fDir + "/pactl.log");
        return pid > 0 && WaitExit(pid, std::chrono::seconds(5)) == 0;
    }

    // Adds another null sink (its monitor source is "<name>.monitor").
    bool AddNullSink(const std::string& name) {
        if (!Pactl({"load-module", "module-null-sink", "sink_name=" + name}))
            return false;
        KeepAwake(name);
        return true;
    }

    // Plays 16-bit mono 8 kHz raw samples from `rawFile` into `sink`; the player's PID.
    pid_t Play(const std::string& rawFile, const std::string& sink) {
        return Spawn({fPacat, "--playback", "--device=" + sink, "--raw", "--format=s16le",
                      "--rate=8000", "--channels=1", "--latency-msec=20"},
                     rawFile, fDir + "/play.log");
    }

    void Stop() {
        for (pid_t& pid : fKeepAwake)
            Terminate(pid);
        fKeepAwake.clear();
        Terminate(fDaemon);
        if (!fDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fDir, ignored);
            fDir.clear();
        }
    }

    const std::string& Dir() const { return fDir; }

private:
    void KeepAwake(const std::string& sink) {
        fKeepAwake.push_back(Spawn({fPacat, "--playback", "--device=" + sink, "--raw",
                                    "--format=s16le", "--rate=8000", "--channels=1"},
                                   "/dev/zero", fDir + "/pacat.log"));
    }

    std::string fDir;
    std::string fPacat, fPactl;
    pid_t fDaemon = -1;
    std::vector<pid_t> fKeepAwake;
};
