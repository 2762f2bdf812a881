#pragma once

#include <string>

#include "chat/translate/ITranslator.h"

// Runs the translation script once per line: `interpreter script source destination text`,
// the text in ISO 8859-1 as one argument, the translation read from the child's standard
// output until it ends. A read that waits longer than the time-out kills the child; every
// child is reaped before Translate returns, so none is left behind. Any thread.
class CScriptTranslator : public ITranslator {
public:
    static constexpr const char* kInterpreter = "/usr/bin/python3";
    // The script's exit status for a language it cannot serve.
    static constexpr int kUnsupportedStatus = 3;
    static constexpr int kReadTimeoutMillis = 30'000;

    explicit CScriptTranslator(std::string script, std::string interpreter = kInterpreter,
                               int readTimeoutMillis = kReadTimeoutMillis);

    // The script shipped with the program ("Contents:Helpers:babelizer.py"), or empty.
    static std::string BundledScript();

    void Translate(translate_request_t& request, const std::atomic<bool>& cancel) override;

private:
    std::string fScript;
    std::string fInterpreter;
    int fReadTimeoutMillis;
};
