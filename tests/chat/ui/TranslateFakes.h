#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "chat/translate/ITranslator.h"

// Translates by table; a text it does not know comes back unsupported. Any thread.
class FakeTranslator : public ITranslator {
public:
    FakeTranslator() = default;
    FakeTranslator(std::initializer_list<std::pair<const std::string, std::string>> table)
        : fTable(table) {}
    void Translate(translate_request_t& request, const std::atomic<bool>&) override {
        std::lock_guard<std::mutex> guard(fLock);
        ++fCalls;
        auto found = fTable.find(request.text);
        request.translated = found == fTable.end() ? request.text : found->second;
        request.outcome =
            found == fTable.end() ? TranslateOutcome::kUnsupported : TranslateOutcome::kTranslated;
    }
    int Calls() {
        std::lock_guard<std::mutex> guard(fLock);
        return fCalls;
    }

private:
    std::mutex fLock;
    std::map<std::string, std::string> fTable;
    int fCalls = 0;
};

// No child of this process is left, running or waiting to be collected.
inline bool NoChildLeft() {
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

inline std::string TranslationScript() {
    const char* source = std::getenv("ZORVI_SOURCE_DIR");
    return std::string(source ? source : ".") + "/chat/translate/babelizer.py";
}

// A script that never answers, in `folder`.
inline std::string HangingScript(const std::string& folder) {
    const std::string path = folder + "/hang.py";
    std::ofstream(path) << "import time\ntime.sleep(600)\n";
    return path;
}
