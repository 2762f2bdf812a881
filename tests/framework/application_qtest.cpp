#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "foundation/CRepeater.h"
#include "framework/CApplication.h"
#include "framework/CMenuCommands.h"
#include "framework/shell/CShellApp.h"

namespace {

class RecordingApp : public CApplication {
public:
    using CApplication::CApplication;
    std::vector<std::string> fCalls;

protected:
    void Initialize() override { fCalls.push_back("Initialize"); }
    void ShowAboutBox() override { fCalls.push_back("About"); }
    void DoPreferences() override { fCalls.push_back("Preferences"); }
    void DoQuit() override {
        fCalls.push_back("DoQuit");
        CApplication::DoQuit();
    }
};

// Ends a Run that the code under test failed to end, so the test fails instead of hanging.
void ArmWatchdog() {
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
}

QMainWindow* ShellWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(window); main && main->isVisible())
            return main;
    }
    return nullptr;
}

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void theApplicationRunsUntilQuitGoesThroughTheChain() {
        RecordingApp application(CRepeaterLoop::Main());
        CCommander window(&application);
        ArmWatchdog();
        QTimer::singleShot(0, [&] {
            window.ObeyCommand(CApplication::kCommandAbout, nullptr);
            window.ObeyCommand(CApplication::kCommandPreferences, nullptr);
            // Two quit requests before the first is answered: one DoQuit.
            window.ObeyCommand(CApplication::kCommandQuit, nullptr);
            window.ObeyCommand(CApplication::kCommandQuit, nullptr);
        });
        QCOMPARE(application.Run(), 0);
        QCOMPARE(application.fCalls,
                 (std::vector<std::string>{"Initialize", "About", "Preferences", "DoQuit"}));

        for (CommandT command : {1, 10, 27}) {
            bool enabled = false, usesMark = false;
            uint16_t mark = 0;
            std::string name;
            window.FindCommandStatus(command, enabled, usesMark, mark, name);
            QVERIFY(enabled);
        }
        bool enabled = true, usesMark = false;
        uint16_t mark = 0;
        std::string name;
        window.FindCommandStatus(4242, enabled, usesMark, mark, name);
        QVERIFY(!enabled);
    }

    void aTerminationSignalQuitsThroughDoQuit() {
        RecordingApp application(CRepeaterLoop::Main());
        ArmWatchdog();
        QTimer::singleShot(0, [] { raise(SIGTERM); });
        QCOMPARE(application.Run(), 0);
        QCOMPARE(application.fCalls, (std::vector<std::string>{"Initialize", "DoQuit"}));
    }

    void theShellQuitsFromItsMenu() {
        CShellApp shell(CRepeaterLoop::Main());
        ArmWatchdog();
        QString title;
        QTimer::singleShot(0, [&] {
            QMainWindow* window = ShellWindow();
            QVERIFY(window);
            title = window->windowTitle();
            QMenu* file = CMenuCommands::FindMenuByID(window, 129);
            QVERIFY(file);
            for (QAction* action : file->actions()) {
                if (CMenuCommands::GetCommand(action) == CApplication::kCommandQuit)
                    action->trigger();
            }
        });
        QCOMPARE(shell.Run(), 0);
        QCOMPARE(title, QStringLiteral("Zorvi"));
        QVERIFY(!ShellWindow());
    }

    void theShellQuitsFromItsCloseBox() {
        CShellApp shell(CRepeaterLoop::Main());
        ArmWatchdog();
        QTimer::singleShot(0, [&] {
            QMainWindow* window = ShellWindow();
            QVERIFY(window);
            window->close();
        });
        QCOMPARE(shell.Run(), 0);
        QVERIFY(!ShellWindow());
    }
};

QTEST_MAIN(ApplicationTest)
#include "application_qtest.moc"
