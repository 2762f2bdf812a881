/*
 * Tests CApplication's run loop through RecordingApp, which logs each overridden hook as it is
 * called. Run calls Initialize first, then keeps handling events until a quit arrives, either as a
 * command sent down the command chain or as SIGTERM; both paths must lead to exactly one DoQuit
 * and a Run result of 0. A watchdog timer ends the event loop with 99 so that a missing quit fails
 * the comparison instead of hanging the test.
 */
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "foundation/CRepeater.h"
#include "framework/CApplication.h"

namespace {

class RecordingApp : public CApplication {
public:
    using CApplication::CApplication;
    // Hook names in call order, compared as a whole once Run returns.
    std::vector<std::string> fCalls;

protected:
    void Initialize() override { fCalls.push_back("Initialize"); }
    void ShowAboutBox() override { fCalls.push_back("About"); }
    void DoPreferences() override { fCalls.push_back("Preferences"); }
    void DoQuit() override {
        fCalls.push_back("DoQuit");
        // Also calls the base DoQuit, so whatever it does to end Run still happens.
        CApplication::DoQuit();
    }
};

// Ends a Run that the code under test failed to end, so the test fails instead of hanging.
void ArmWatchdog() {
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
}

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void theApplicationRunsUntilQuitGoesThroughTheChain() {
        RecordingApp application(CRepeaterLoop::Main());
        // Built with the application as its super commander, so commands sent to the window fall
        // through to the application.
        CCommander window(&application);
        ArmWatchdog();
        // A zero delay posts the commands to Run's event loop, so they arrive after Initialize has
        // been logged.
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

        // These three commands, asked of the window, come back enabled from the application; 4242
        // is known to nobody and ends disabled even though enabled started true.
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
        // Raised once the loop is running; the application must turn the signal into the same
        // DoQuit path, with nothing else logged between Initialize and DoQuit.
        QTimer::singleShot(0, [] { raise(SIGTERM); });
        QCOMPARE(application.Run(), 0);
        QCOMPARE(application.fCalls, (std::vector<std::string>{"Initialize", "DoQuit"}));
    }
};

QTEST_MAIN(ApplicationTest)
#include "application_qtest.moc"
