// The application offscreen: korvana:// links opened in the running program (a bad one is
// told and changes nothing; a good one joins, in place of the conference it was in), and
// closing the last window, which leaves the conference with our three close records and
// quits.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "app/AppStrings.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "chat/ui/CChatWind.h"
#include "directory/CReflectListView.h"
#include "foundation/CRepeater.h"
#include "session/engine/CConference.h"
#include "tests/app/AppTestSupport.h"

namespace {

constexpr int kEventMs = 10'000;
const std::vector<std::string> kCloseRecord = {"\"datagram\"", "\"type\": 101", "\"message\": 6"};

// How many of our close records the reflector reported, waiting for up to `expected` and
// then a little longer for any beyond.
int CloseRecords(CPeerProcess& reflector, int expected) {
    while (reflector.Count(kCloseRecord) < expected)
        if (reflector.WaitFor(kCloseRecord, kEventMs).empty())
            break;
    reflector.WaitFor(kCloseRecord, 500);
    return reflector.Count(kCloseRecord);
}

CMessageDialog* VisibleNotice() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<CMessageDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

std::string LinkTo(int port, const std::string& conference = "") {
    return "korvana://" + UniqueLoopbackAddress(1) + ":" + std::to_string(port) + conference;
}

}  // namespace

class LinksTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;

private slots:
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
    }

    void aBadLinkIsToldAndChangesNothing() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        auto* list = Pane<CReflectListView>(main, "REFS");
        const int entries = list->count();
        const QString address = Pane<QLineEdit>(main, "ADDR")->text();

        const std::string answer = app.OpenLink("korvana://127.0.0.1:70000/1", "");
        QVERIFY2(
            answer.find("the port \"70000\" is not a number from 1 to 65535") != std::string::npos,
            answer.c_str());
        // Told in a notice that waits for nobody, which OK takes away.
        CMessageDialog* notice = VisibleNotice();
        QVERIFY(notice);
        QCOMPARE(Pane<QLabel>(notice, "TEXT")->text(), QString::fromStdString(answer));
        Pane<QPushButton>(notice, "OKAY")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!VisibleNotice(), kEventMs);
        QTest::qWait(100);  // a join would have started by now
        QVERIFY(!main->GetConnection());
        QCOMPARE(list->count(), entries);
        QCOMPARE(Pane<QLineEdit>(main, "ADDR")->text(), address);
        app.Quit();
    }

    void aLinkJoinsAndAnotherTakesThePlaceOfItsConference() {
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        app.Start();

        QCOMPARE(app.OpenLink(LinkTo(port), "linker"), std::string());
        QTRY_VERIFY_WITH_TIMEOUT(app.GetMainWind()->IsConnected(), kEventMs);
        QVERIFY(!reflector.WaitFor({"\"client-joined\"", "linker", "\"conference\": 0"}, kEventMs)
                     .empty());

        // The join starts once the loop runs.
        QCOMPARE(app.OpenLink(LinkTo(port, "/7"), ""), std::string());
        const auto inConference = [&app](int id) {
            CConference& core = app.GetConference().Core();
            return core.IsConnected() && core.Session()->GetConferenceId() == id;
        };
        QTRY_VERIFY_WITH_TIMEOUT(inConference(7), kEventMs);
        QVERIFY(!reflector.WaitFor({"\"client-joined\"", "linker", "\"conference\": 7"}, kEventMs)
                     .empty());
        QCOMPARE(CloseRecords(reflector, 3), 3);  // the first conference was left cleanly
        app.Quit();
    }

    void closingTheLastWindowLeavesTheConferenceAndQuits() {
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        app_options_t options;
        options.link = LinkTo(port);
        options.nickname = "closer";
        TestApp app(CRepeaterLoop::Main(), fPreferences, options);
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));

        // Once joined: the chat window closes, then (the program still there and joined) the
        // main window. A watchdog ends the loop if the program never quits.
        bool keptAfterFirstClose = false;
        QTimer steps;
        connect(&steps, &QTimer::timeout, this, [&] {
            if (!app.GetConference().Core().IsConnected())
                return;
            steps.stop();
            app.GetChatWind()->close();
            QTimer::singleShot(300, this, [&] {
                keptAfterFirstClose = app.GetMainWind() && app.GetMainWind()->IsConnected();
                app.GetMainWind()->close();
            });
        });
        steps.start(20);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
        watchdog.start(6 * kEventMs);

        QCOMPARE(app.Run(), 0);
        QVERIFY(keptAfterFirstClose);
        QVERIFY(!app.GetMainWind());
        QVERIFY(!reflector.WaitFor({"\"client-joined\"", "closer"}, kEventMs).empty());
        QCOMPARE(CloseRecords(reflector, 3), 3);
    }
};

QTEST_MAIN(LinksTest)
#include "links_qtest.moc"
