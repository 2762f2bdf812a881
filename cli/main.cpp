// zorvi-cli: a conference client without a window, for scripts, bots and tests.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "audio/CPortAudioBackend.h"
#include "cli/CCliClient.h"
#include "cli/CliOptions.h"
#include "foundation/CRepeater.h"
#include "framework/CPlainLoop.h"

int main(int argc, char** argv) {
    // A reader that went away must not end the client: writes fail instead.
    std::signal(SIGPIPE, SIG_IGN);
    PrepareSoundEnvironment();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const cli_parse_t parsed = ParseCliOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "zorvi-cli: %s\nTry 'zorvi-cli --help'.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(CliUsage().c_str(), stdout);
        return 0;
    }

    CPlainLoop loop(CRepeaterLoop::Main());
    CCliClient client(*parsed.options);
    std::string audioError;
    if (client.PrepareAudio(&audioError) != 0) {
        std::fprintf(stderr, "zorvi-cli: %s\n", audioError.c_str());
        return 2;
    }
    std::thread([&client] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            client.PostCommand(line);
        }
        client.PostCommand("quit");
    }).detach();
    const int status = client.Run(loop);
    std::fflush(stdout);
    // The stdin reader may still be blocked in a read: leave without waiting for it.
    std::_Exit(status);
}
