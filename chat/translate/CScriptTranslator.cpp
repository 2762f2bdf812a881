/*
 * Runs one external translation script per request and turns its exit status and output into a
 * TranslateOutcome. Translate converts the Mac Roman text to ISO 8859-1 and starts the interpreter
 * through runhelper, passing the script, both language names and the text as arguments. ReadAll
 * then reads the child's output between short polls, watching the cancel flag and the time-out.
 * Once started, the child is always collected by Reap, which kills it unless the output ended
 * normally. The trimmed output, converted back to Mac Roman, replaces the text only when the exit
 * status is zero.
 */
#include "chat/translate/CScriptTranslator.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "chat/translate/CTranslate.h"
#include "foundation/Bundle.h"
#include "foundation/ChildProcess.h"

namespace {

// Each poll waits at most this long, so a cancel is noticed within about 50 ms.
constexpr int kPollSliceMillis = 50;
constexpr size_t kReadPiece = 1024;
// A translation is a chat line: anything longer is not one.
constexpr size_t kMaxOutput = 64 * 1024;
// How long a child that closed its output may take to exit before it is killed.
constexpr int kExitGraceMillis = 2'000;

enum class ReadEnd { kEnd, kTimedOut, kCancelled, kError };

// The time-out measures silence, not total time, because waited goes back to 0 after every read.
// With 30000 ms and 50 ms slices, the child may run any total time as long as no 600 empty polls
// come in a row. A poll or read interrupted by a signal simply retries.
ReadEnd ReadAll(int fd, std::string& out, int timeoutMillis, const std::atomic<bool>& cancel) {
    int waited = 0;
    char piece[kReadPiece];
    for (;;) {
        if (cancel.load())
            return ReadEnd::kCancelled;
        if (waited >= timeoutMillis)
            return ReadEnd::kTimedOut;
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, kPollSliceMillis);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ReadEnd::kError;
        if (ready == 0) {
            waited += kPollSliceMillis;
            continue;
        }
        // A read of 0 is end of file, meaning the child closed its output.
        const ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadEnd::kError;
        if (got == 0)
            return ReadEnd::kEnd;
        out.append(piece, size_t(got));
        // Output beyond kMaxOutput ends the read as an error, and the child is then killed.
        if (out.size() > kMaxOutput)
            return ReadEnd::kError;
        waited = 0;
    }
}

// Collects the child; one that lingers (or was told to go) is killed first. The exit status,
// or -1 when it did not exit by itself.
int Reap(pid_t pid, bool kill) {
    int status = 0;
    if (!kill) {
        // Checks every 10 ms for kExitGraceMillis, 200 tries in all, before falling back to the
        // kill.
        for (int waited = 0; waited < kExitGraceMillis; waited += 10) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            // Death by a signal counts as -1, the same as a kill.
            if (done == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (done < 0)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::kill(pid, SIGKILL);
    // Blocks until the killed child is collected, retrying when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

void TrimTrailingSpace(std::string& text) {
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.pop_back();
}

}  // namespace

CScriptTranslator::CScriptTranslator(std::string script, std::string interpreter,
                                     int readTimeoutMillis)
    : fScript(std::move(script)),
      fInterpreter(std::move(interpreter)),
      fReadTimeoutMillis(readTimeoutMillis) {}

std::string CScriptTranslator::BundledScript() {
    std::string path;
    if (GetFSpFromApp("Contents:Helpers:babelizer.py", &path) != 0)
        return {};
    return path;
}

void CScriptTranslator::Translate(translate_request_t& request, const std::atomic<bool>& cancel) {
    // The request starts as the original text with kMissing, so every early return still leaves a
    // request that can be delivered.
    request.translated = request.text;
    request.outcome = TranslateOutcome::kMissing;
    const char* source = TranslateLanguageName(request.source);
    const char* destination = TranslateLanguageName(request.destination);
    if (!source || !destination || fScript.empty() || access(fScript.c_str(), R_OK) != 0)
        return;
    std::string latin1 = CTranslate::Mac2ISO_8859(request.text);
    // A NUL would cut the argument short; chat text has none, but be sure.
    for (char& c : latin1)
        if (c == '\0')
            c = ' ';
    // argv needs writable char*, so each argument is copied into its own string that lives until
    // runhelper has used it.
    std::string interpreter = fInterpreter;
    std::string script = fScript;
    std::string from = source;
    std::string to = destination;
    char* argv[] = {interpreter.data(), script.data(), from.data(),
                    to.data(),          latin1.data(), nullptr};
    helper_params_t child;
    child.flags = kHelperReadOutput;
    child.path = fInterpreter.c_str();
    child.argv = argv;
    if (runhelper(&child) != 0)
        return;

    std::string output;
    const ReadEnd end = ReadAll(child.from_child, output, fReadTimeoutMillis, cancel);
    close(child.from_child);
    // Any end other than kEnd (time-out, cancel or error) kills the child before it is reaped.
    const int status = Reap(child.pid, end != ReadEnd::kEnd);

    // From here the child did run, so a cancelled or failed read leaves kUntranslated with the
    // original text.
    request.outcome = TranslateOutcome::kUntranslated;
    if (end == ReadEnd::kTimedOut) {
        request.outcome = TranslateOutcome::kTimedOut;
        return;
    }
    if (end != ReadEnd::kEnd)
        return;
    // This is tested before the zero-status check, so status 3 reports kUnsupported even if the
    // script printed something.
    if (status == kUnsupportedStatus) {
        request.outcome = TranslateOutcome::kUnsupported;
        return;
    }
    TrimTrailingSpace(output);
    // A script that failed half-way may have printed part of a line: keep the original.
    if (status != 0 || output.empty())
        return;
    request.translated = CTranslate::IS0_88592Mac(output);
    request.outcome = TranslateOutcome::kTranslated;
}
