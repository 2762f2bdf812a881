#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "tests/support/TestEnvironment.h"

// A private HOME with its XDG folders, removed again at the end, so tests never touch the
// user's settings.
class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/zorvi-test-XXXXXX";
        fRoot = mkdtemp(pattern);
        SetTestEnvironment("HOME", fRoot);
        SetTestEnvironment("XDG_CONFIG_HOME", fRoot + "/config");
        SetTestEnvironment("XDG_STATE_HOME", fRoot + "/state");
        SetTestEnvironment("XDG_CACHE_HOME", fRoot + "/cache");
        SetTestEnvironment("XDG_DATA_HOME", fRoot + "/data");
        // The version check must never leave loopback: port 9 there refuses at once.
        SetTestEnvironment("ZORVI_VERSION_URL", "http://127.0.0.1:9/version.txt");
    }
    ~TempHome() { std::system(("rm -rf '" + fRoot + "'").c_str()); }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Root() const { return fRoot; }
    std::string Config() const { return fRoot + "/config/zorvi"; }

private:
    std::string fRoot;
};
