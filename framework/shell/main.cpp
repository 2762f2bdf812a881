// zorvi-shell: the framework's stand-in program until the application exists. It runs the
// event loop that drives the repeaters and shows one window whose menu quits through the
// command chain.
#include <QApplication>

#include "foundation/CRepeater.h"
#include "framework/shell/CShellApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvi"));
    // Closing the window is not quitting: Quit in the File menu is.
    QApplication::setQuitOnLastWindowClosed(false);

    CShellApp shell(CRepeaterLoop::Main());
    return shell.Run();
}
