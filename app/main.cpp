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
#include "app/KorvanaLink.h"
#include "app/desktop/SingleInstance.h"
#include "audio/CPortAudioBackend.h"
#include "foundation/AppPaths.h"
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

    QApplication application(argc, argv);
    QApplication::setStyle(new CFocusVisibleStyle);  // the application owns it
    QApplication::setApplicationName(QStringLiteral("Zorvi"));
    QApplication::setDesktopFileName(QStringLiteral("zorvi"));

    // One program per settings folder: a second start hands over what it was given and ends,
    // before it touches the running one's diagnostics or settings files.
    const app_options_t& options = *parsed.options;
    CSingleInstance instance(QString::fromStdString(AppFolderPath(AppFolder::kConfig)));
    QString claimed;
    switch (instance.Claim(QString::fromStdString(StartLink(options)),
                           QString::fromStdString(options.nickname), &claimed)) {
        case CSingleInstance::EClaim::kFirst:
            break;
        case CSingleInstance::EClaim::kHandedOver:
            std::printf("zorvi: %s\n", qUtf8Printable(claimed));
            return 0;
        case CSingleInstance::EClaim::kRefused:
            std::fprintf(stderr, "zorvi: %s\n", qUtf8Printable(claimed));
            return 2;
        case CSingleInstance::EClaim::kAlreadyRunning:
            std::fprintf(stderr, "zorvi: %s\n", qUtf8Printable(claimed));
            return 1;
    }

    if (redirect_stdio() != 0)
        std::fprintf(stderr, "zorvi: diagnostics stay on this terminal (no state folder)\n");
    if (!claimed.isEmpty())
        std::fprintf(stderr, "zorvi: %s\n", qUtf8Printable(claimed));
    CAppStrings::Install();
    CPreferences::Compact(CPreferences::kFileName);
    CPreferences::Compact("reflectors.db");
    CPreferences::SetupCMV();
    CPrefBlock preferences;
    {
        CPreferences legacy;
        preferences.Load(CPref::Store(), legacy);
    }

    std::string iconFile;
    const QIcon ownIcon = FindResourcePath("zorvi", "svg", &iconFile) == 0
                              ? QIcon(QString::fromStdString(iconFile))
                              : QIcon();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zorvi"), ownIcon));
    // Closing a window only hides it; closing the last one quits (CAppearanceApp).
    QApplication::setQuitOnLastWindowClosed(false);

    int result = 0;
    {
        CAppearanceApp zorvi(CRepeaterLoop::Main(), preferences, options);
        QString serving;
        if (!instance.Serve(
                [&zorvi](const QString& link, const QString& nickname) {
                    return QString::fromStdString(
                        zorvi.OpenLink(link.toStdString(), nickname.toStdString()));
                },
                &serving))
            std::fprintf(stderr, "zorvi: %s\n", qUtf8Printable(serving));
        result = zorvi.Run();
        instance.StopServing();
    }
    CPref::Sync();
    std::fflush(stdout);
    std::fflush(stderr);
    return result;
}
