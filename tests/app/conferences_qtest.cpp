// Dialog 136 when connecting from the main window with Quick connect off: the reflector's
// conferences from its control service, a chosen row's ID in the field, OK joining that
// conference and Cancel giving up; with Quick connect on, with an empty list or with the
// control port closed, the stored conference ID is joined without a question.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/AppResources.h"
#include "app/CAppearanceApp.h"
#include "app/CConfID.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "chat/ui/CChatWind.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "session/engine/CConnection.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Time budget for reflector replies, QTRY waits and log searches in this file.
constexpr int kEventMs = 10'000;

CConfID* VisibleConferenceDialog() {
    return VisibleTopLevel<CConfID>();
}

}  // namespace

class ConferencesTest : public QObject {
    Q_OBJECT

    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;

    // Sends each command to the reflector and waits for a line containing "ok". Any missing reply
    // gives -1, which the callers' port > 0 check rejects; with no commands it just returns the
    // port.
    int StartReflector(CPeerProcess& reflector, const std::vector<std::string>& commands) {
        const int port = StartTestReflector(reflector, kEventMs);
        for (const std::string& command : commands) {
            reflector.WriteLine(command);
            if (reflector.WaitFor({"\"ok\""}, kEventMs).empty())
                return -1;
        }
        return port;
    }

    // Connects the main window to the reflector's entry, stored conference 3.
    void Connect(TestApp& app, int port, bool quick) {
        CReflectWind* main = app.GetMainWind();
        Pane<QLineEdit>(main, "NAME")->setText(QStringLiteral("Lists"));
        Pane<QLineEdit>(main, "ADDR")
            ->setText(QString::fromStdString(UniqueLoopbackAddress(1)) + ":" +
                      QString::number(port));
        // 3 is the stored conference ID, which the unasked cases expect to be joined.
        Pane<QLineEdit>(main, "CONF")->setText(QStringLiteral("3"));
        Pane<QLineEdit>(main, "TXMX")->setText(QStringLiteral("60"));
        Pane<QLineEdit>(main, "RXMX")->setText(QStringLiteral("200"));
        Pane<QLineEdit>(main, "NICK")->setText(QStringLiteral("tester"));
        Pane<QCheckBox>(main, "QUIK")->setChecked(quick);
        // Because the click blocks, every CPoller that must answer dialog 136 is created before
        // Connect is called.
        Pane<QPushButton>(main, "CONN")->click();  // returns once connected or given up
    }

private slots:
    void initTestCase() {
        RegisterAppWindows();
        LoadPreferences(fPreferences);
    }

    void choosingARowPutsItsIdInTheFieldWhichStaysEditable() {
        // Builds dialog 136 directly, with no reflector, to test it alone.
        CDialogHandler handler(CConfID::kDialogID, nullptr);
        auto* dialog = dynamic_cast<CConfID*>(handler.GetDialog());
        QVERIFY(dialog);
        // Two rows plus the stored ID 3, which fills the field before any row is chosen.
        dialog->Fill({{12, "12 Main"}, {7, "7 Second"}}, 3);
        auto* list = Pane<QListWidget>(dialog, "LIST");
        auto* field = Pane<QLineEdit>(dialog, "CIDN");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("7 Second"));
        QCOMPARE(field->text(), QStringLiteral("3"));
        // As the checks below show, DoMessage returns false for message 0 and for the list
        // message, and true for OK and Cancel.
        QVERIFY(!dialog->DoMessage(0));
        list->setCurrentRow(1);
        // Choosing a row makes DoDialog report the list message.
        QCOMPARE(handler.DoDialog(), CConfID::kMessageList);
        QVERIFY(!dialog->DoMessage(CConfID::kMessageList));
        // The field gets the row's ID, 7, not its text "7 Second".
        QCOMPARE(field->text(), QStringLiteral("7"));
        QCOMPARE(dialog->GetConfID(), 7);
        // The field stays editable, and GetConfID reads whatever it holds.
        field->setText(QStringLiteral("44"));
        QCOMPARE(dialog->GetConfID(), 44);
        QVERIFY(dialog->DoMessage(kMessageOK));
        QVERIFY(dialog->DoMessage(kMessageCancel));
        QVERIFY(!list->accessibleName().isEmpty());
        QVERIFY(!field->accessibleName().isEmpty());
    }

    void theChosenConferenceIsJoined() {
        CPeerProcess reflector;
        // Scripts two conferences into the reflector's control service before the client connects.
        const int port =
            StartReflector(reflector, {"conference 12 Main room", "conference 7 Second"});
        QVERIFY(port > 0);
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        int rows = -1;
        // Polled while Connect blocks. The first pass selects row 1 and returns false so it runs
        // again; it returns true only once the field shows 7.
        CPoller chooser([&rows] {
            CConfID* dialog = VisibleConferenceDialog();
            if (!dialog)
                return false;
            auto* list = Pane<QListWidget>(dialog, "LIST");
            rows = list->count();
            if (list->currentRow() != 1) {
                list->setCurrentRow(1);
                return false;
            }
            if (Pane<QLineEdit>(dialog, "CIDN")->text() != QStringLiteral("7"))
                return false;
            // ZORVI_SCREENSHOT_MS keeps the dialog up long enough to photograph it.
            QTimer::singleShot(qEnvironmentVariableIntValue("ZORVI_SCREENSHOT_MS"), dialog,
                               [dialog] { Pane<QPushButton>(dialog, "OKAY")->click(); });
            return true;
        });
        Connect(app, port, false);
        QCOMPARE(rows, 2);
        QVERIFY(app.GetMainWind()->IsConnected());
        QCOMPARE(app.GetMainWind()->GetConnection()->GetConferenceId(), 7);
        // The chat window names the conference chosen, not the one stored.
        QCOMPARE(Pane<QLabel>(app.GetChatWind(), "CIDN")->text(), QStringLiteral("7"));
        // The reflector itself must log the join for conference 7.
        QVERIFY(!reflector.WaitFor({"client-joined", "\"conference\": 7"}, kEventMs).empty());
        app.Quit();
    }

    // A link or --connect names the conference: the list is not offered, Quick connect or not.
    void aNamedConferenceIsJoinedWithoutTheList() {
        CPeerProcess reflector;
        const int port = StartReflector(reflector, {"conference 12 Main room"});
        QVERIFY(port > 0);
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        bool offered = false;
        // Always returns false, so it keeps watching for the whole connect; it cancels any dialog
        // it sees, so a failure cannot hang the test.
        CPoller watcher([&offered] {
            if (CConfID* dialog = VisibleConferenceDialog()) {
                offered = true;
                Pane<QPushButton>(dialog, "CNCL")->click();
            }
            return false;
        });
        Pane<QCheckBox>(app.GetMainWind(), "QUIK")->setChecked(false);
        // Conference 5 is passed in directly, as a link would name it.
        app.GetMainWind()->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 5, "tester");
        QVERIFY(!offered);
        QVERIFY(app.GetMainWind()->IsConnected());
        QCOMPARE(app.GetMainWind()->GetConnection()->GetConferenceId(), 5);
        app.Quit();
    }

    void cancellingTheDialogCancelsTheConnection() {
        CPeerProcess reflector;
        const int port = StartReflector(reflector, {"conference 12 Main room"});
        QVERIFY(port > 0);
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CPoller chooser([] {
            CConfID* dialog = VisibleConferenceDialog();
            if (!dialog)
                return false;
            Pane<QPushButton>(dialog, "CNCL")->click();
            return true;
        });
        Connect(app, port, false);
        // After the cancel, the window is neither connected nor connecting, the Connect button is
        // back, and the reflector saw no join.
        QVERIFY(!app.GetMainWind()->IsConnected());
        QVERIFY(!app.GetMainWind()->IsConnecting());
        QVERIFY(Pane<QPushButton>(app.GetMainWind(), "CONN")->isVisible());
        QCOMPARE(reflector.Count({"client-joined"}), 0);
        app.Quit();
    }

    void withoutAListTheStoredIdIsJoinedUnasked_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("quick");
        // The rows cover Quick connect, a service with no conferences, a closed control port, and
        // two control replies named after their length field.
        QTest::newRow("quick connect") << QStringLiteral("conference 12 Main room") << true;
        QTest::newRow("an empty list") << QString() << false;
        QTest::newRow("control port closed") << QStringLiteral("control-off") << false;
        QTest::newRow("length 0") << QStringLiteral("control-reply 0000000700000000") << false;
        QTest::newRow("length 2^31") << QStringLiteral("control-reply 0000000780000000") << false;
    }

    void withoutAListTheStoredIdIsJoinedUnasked() {
        QFETCH(QString, command);
        QFETCH(bool, quick);
        CPeerProcess reflector;
        std::vector<std::string> commands;
        // An empty command scripts no conference, so the list comes back empty.
        if (!command.isEmpty())
            commands.push_back(command.toStdString());
        const int port = StartReflector(reflector, commands);
        QVERIFY(port > 0);
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        bool asked = false;
        CPoller watcher([&asked] {
            // Latches once the dialog is seen, so a dialog that appears and closes between polls
            // still counts.
            asked = asked || VisibleConferenceDialog() != nullptr;
            return false;
        });
        Connect(app, port, quick);
        QVERIFY(!asked);
        QVERIFY(app.GetMainWind()->IsConnected());
        // With no question asked, the stored ID 3 from Connect is the one joined.
        QCOMPARE(app.GetMainWind()->GetConnection()->GetConferenceId(), 3);
        QVERIFY(!reflector.WaitFor({"client-joined", "\"conference\": 3"}, kEventMs).empty());
        // Quick connect does not even ask the control service.
        if (quick)
            QCOMPARE(reflector.Count({"control-connected"}), 0);
        else if (command != QStringLiteral("control-off"))
            QVERIFY(reflector.Count({"control-connected"}) > 0);
        app.Quit();
    }
};

QTEST_MAIN(ConferencesTest)
#include "conferences_qtest.moc"
