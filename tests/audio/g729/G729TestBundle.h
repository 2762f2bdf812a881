#pragma once

// Test support: a temporary bundle whose helper folder holds the real companion programs and
// a few misbehaving stand-ins, made the application's bundle through ZORVI_BUNDLE_DIR.
//   voxpack, voxunpack  links to the built programs
//   hang                takes one 160-byte block, then never reads or answers again
//   echo                cat: answers with what it is given, so a 164-byte read gets 160
//   noexec              a file that cannot be executed (the child ends with status 127)

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class CG729TestBundle {
public:
    CG729TestBundle() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "g729-bundle-XXXXXX").string();
        fRoot = mkdtemp(pattern.data());
        const fs::path helpers = fRoot / "Helpers";
        fs::create_directories(helpers);
#ifdef VOXPACK_PATH
        fs::create_symlink(VOXPACK_PATH, helpers / "voxpack");
        fs::create_symlink(VOXUNPACK_PATH, helpers / "voxunpack");
#endif
        std::ofstream(helpers / "hang") << "#!/bin/sh\nhead -c 160 >/dev/null\nexec sleep 600\n";
        fs::permissions(helpers / "hang", fs::perms::owner_all);
        fs::create_symlink("/bin/cat", helpers / "echo");
        std::ofstream(helpers / "noexec") << "not a program\n";
        setenv("ZORVI_BUNDLE_DIR", fRoot.c_str(), 1);
    }
    ~CG729TestBundle() {
        unsetenv("ZORVI_BUNDLE_DIR");
        std::filesystem::remove_all(fRoot);
    }

    std::filesystem::path HelpersFolder() const {
        return fRoot / "Helpers";
    }

    static bool HasPrograms() {
#ifdef VOXPACK_PATH
        return true;
#else
        return false;
#endif
    }

    // A child left to be collected in the background is gone (not even a zombie) in time.
    static bool IsCollected(pid_t pid) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (kill(pid, 0) != 0 && errno == ESRCH)
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    // The hang stand-in has taken its block and now sleeps (its command line says so).
    static bool IsHanging(pid_t pid) {
        const std::string cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string command;
            std::getline(std::ifstream(cmdline), command, '\0');
            if (command == "sleep")
                return true;
            std::this_thread::yield();
        }
        return false;
    }

private:
    std::filesystem::path fRoot;
};
