#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

// A private HOME with its XDG folders, removed again at the end, so tests never touch the
// user's settings.
class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/zorvi-test-XXXXXX";
        fRoot = mkdtemp(pattern);
        setenv("HOME", fRoot.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (fRoot + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (fRoot + "/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (fRoot + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (fRoot + "/data").c_str(), 1);
        // The version check must never leave loopback: port 9 there refuses at once.
        setenv("ZORVI_VERSION_URL", "http://127.0.0.1:9/version.txt", 1);
    }
    ~TempHome() { std::system(("rm -rf '" + fRoot + "'").c_str()); }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Root() const { return fRoot; }
    std::string Config() const { return fRoot + "/config/zorvi"; }

private:
    std::string fRoot;
};
