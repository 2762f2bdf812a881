// zorvi: the desktop conference client.
#include <QApplication>
#include <QIcon>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/AppStrings.h"
#include "app/CAppearanceApp.h"
#include "app/Diagnostics.h"
#include "audio/CPortAudioBackend.h"
#include "foundation/Bundle.h"
#include "foundation/CRepeater.h"
#include "framework/CFocusVisibleStyle.h"
#include "settings/CPref.h"
#include "settings/CPrefBlock.h"
#include "settings/CPreferences.h"

int main(int argc, char** argv) {
    // A companion program or a peer that went away must not end the client: writes fail.
    std::signal(SIGPIPE, SIG_IGN);
    PrepareSoundEnvironment();

    const app_parse_t parsed = ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "zorvi: %s\nTry 'zorvi --help'.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(AppUsage().c_str(), stdout);
        return 0;
    }

    if (redirect_stdio() != 0)
        std::fprintf(stderr, "zorvi: diagnostics stay on this terminal (no state folder)\n");
    CAppStrings::Install();
    CPreferences::Compact(CPreferences::kFileName);
    CPreferences::Compact("reflectors.db");
    CPreferences::SetupCMV();
    CPrefBlock preferences;
    {
        CPreferences legacy;
        preferences.Load(CPref::Store(), legacy);
    }

    QApplication application(argc, argv);
    QApplication::setStyle(new CFocusVisibleStyle);  // the application owns it
    QApplication::setApplicationName(QStringLiteral("Zorvi"));
    QApplication::setDesktopFileName(QStringLiteral("zorvi"));
    std::string iconFile;
    const QIcon ownIcon = FindResourcePath("zorvi", "svg", &iconFile) == 0
                              ? QIcon(QString::fromStdString(iconFile))
                              : QIcon();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zorvi"), ownIcon));
    // Closing a window only hides it: Quit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    int result = 0;
    {
        CAppearanceApp zorvi(CRepeaterLoop::Main(), preferences, *parsed.options);
        result = zorvi.Run();
    }
    CPref::Sync();
    std::fflush(stdout);
    std::fflush(stderr);
    return result;
}
