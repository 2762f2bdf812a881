// zorvi-shell: the framework's stand-in program until the application exists. It runs the
// event loop that drives the repeaters and shows one window whose menu quits through the
// command chain.
#include <QApplication>

#include "foundation/CRepeater.h"
#include "framework/CEventLoop.h"
#include "framework/CMenuCommands.h"
#include "framework/shell/CShellApp.h"
#include "framework/shell/CShellWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvi"));

    CEventLoop eventLoop(CRepeaterLoop::Main());
    eventLoop.Start();

    CShellApp shell;
    CMenuCommands commands(shell);
    CShellWindow window(&shell, commands);
    window.show();

    return QApplication::exec();
}
