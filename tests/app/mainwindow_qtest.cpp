// The application offscreen: the first start, the commands that need a connection, and
// connecting from the main window to the test reflector over loopback.
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/AppStrings.h"
#include "app/CAboutBox.h"
#include "app/CAppAudio.h"
#include "app/CAppChat.h"
#include "app/CAppVideo.h"
#include "app/CAppearanceApp.h"
#include "app/CImportDialog.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "app/CVersionCheck.h"
#include "app/WindowPlacement.h"
#include "audio/CMemoryAudioBackend.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CTranslateWind.h"
#include "directory/CReflectList.h"
#include "directory/CReflectListView.h"
#include "foundation/CRepeater.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "session/OpenContinue.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempHome.h"

namespace {

// Drives the whole application offscreen through its real windows, named panes and commands, and
// checks what a user would see and what is kept between starts. Each slot builds a TestApp on the
// main repeater loop from a preferences block, starts it, acts on it, and quits it before
// returning; several slots start it twice to see what was saved. Network slots run helper
// processes on loopback addresses: a test reflector that takes command lines and acknowledges each
// with "ok", or an HTTP server. Modal dialogs are answered by timers or CPoller scripts created
// before the click that opens them, because the click does not return until the dialog closes.
// kEventMs, ten seconds, bounds every wait.
constexpr int kEventMs = 10'000;

// Creates only the last folder of the path, with owner-only permissions, so its parent must
// already exist. A folder that is already there counts as success, so a second run in the same
// home still passes.
bool MakeFoldersForTest(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Reads the status through the out-parameter interface and keeps only the enabled flag; the mark,
// its use and the name are filled in but ignored. If FindCommandStatus leaves the flag untouched,
// the command reads as disabled.
bool CommandEnabled(CCommander& commander, CommandT command) {
    bool enabled = false, usesMark = false;
    uint16_t mark = 0;
    std::string name;
    commander.FindCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
}

// The visible message dialog of that number's kind, if any.
CMessageDialog* VisibleMessageDialog() {
    // Returns null when no such dialog is shown; callers poll it both for a dialog appearing and
    // for it going away.
    return VisibleTopLevel<CMessageDialog>();
}

// Answers the next notice (a modal dialog the window waits on) with OK, keeping its text.
// The timer polls until the notice shows up; it lives as long as the caller keeps it.
class CNoticeAnswerer : public QObject {
public:
    // Polling starts here, every 20 ms, so the answerer must exist before the click that opens the
    // notice; the timer still fires while the notice's modal loop blocks that click. Each tick
    // that finds no dialog returns without doing anything.
    explicit CNoticeAnswerer(QString* text) : fText(text) {
        connect(&fTimer, &QTimer::timeout, this, [this] {
            CMessageDialog* dialog = VisibleMessageDialog();
            if (!dialog)
                return;
            // Stopped before the click, so one answerer answers a single notice and a later dialog
            // is left to whoever expects it.
            fTimer.stop();
            *fText = Pane<QLabel>(dialog, "TEXT")->text();
            Pane<QPushButton>(dialog, "OKAY")->click();
        });
        fTimer.start(20);
    }

private:
    // Not owned; the caller's string must outlive the answerer, which writes into it at most once.
    QString* fText;
    // A member, so the timer and its connection end with the answerer when it goes out of scope at
    // the end of each loop pass.
    QTimer fTimer;
};

// What the chat transcript shows.
QString Transcript(TestApp& app) {
    // Plain text, so formatting is dropped; the slots match substrings of it.
    return app.GetChatWind()->GetDisplay()->toPlainText();
}

// Whether `text` holds each of `parts`, in that order.
bool InOrder(const QString& text, const QStringList& parts) {
    // Each part is searched from just past the previous match, so parts must appear in order
    // without overlapping. For "abcab" and {"ab", "b"}: "ab" is found at 0, from becomes 2, "b" is
    // found at 4, so the result is true. For "ab" and {"b", "a"}: "b" at 1, from becomes 2, "a" is
    // not found, so false. An empty list is true.
    qsizetype from = 0;
    for (const QString& part : parts) {
        from = text.indexOf(part, from);
        if (from < 0)
            return false;
        from += part.size();
    }
    return true;
}

}  // namespace

// QTest runs the private slots in declaration order within one process; the TestApps they build
// share one HOME, so what one start saves is read by the next.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;  // every test of this program shares one private HOME
    // Declared after fEnvironment, so it binds to a member that is already constructed.
    const TempHome& fHome = fEnvironment.home;
    // Filled once in initTestCase and never changed; slots that need shorter timeouts copy its
    // values into a new CPrefBlock, so every slot starts from the same values.
    CPrefBlock fPreferences;  // as main() loads it; tests change copies

    // Sets every entry field by pane ID; only the name and address vary. The nickname "tester" is
    // neither the placeholder nor blank, which connecting requires, as
    // aDefaultOrBlankNicknameIsRefused shows.
    void FillEntry(CReflectWind* window, const QString& name, const QString& address) {
        Pane<QLineEdit>(window, "NAME")->setText(name);
        Pane<QLineEdit>(window, "ADDR")->setText(address);
        Pane<QLineEdit>(window, "CONF")->setText(QStringLiteral("0"));
        Pane<QLineEdit>(window, "TXMX")->setText(QStringLiteral("60"));
        Pane<QLineEdit>(window, "RXMX")->setText(QStringLiteral("200"));
        Pane<QLineEdit>(window, "NICK")->setText(QStringLiteral("tester"));
    }

    // A reflector on its own loopback address; the port it took.
    int StartReflector(CPeerProcess& reflector, const std::vector<std::string>& commands) {
        // Returns -1 when the reflector reports no port or when any setup command is not answered
        // with "ok" within kEventMs. Commands are sent one at a time, each waiting for its reply,
        // so all take effect in list order before a client connects.
        const int port = StartTestReflector(reflector, kEventMs);
        if (port <= 0)
            return -1;
        for (const std::string& command : commands) {
            reflector.WriteLine(command);
            if (reflector.WaitFor({"\"ok\""}, kEventMs).empty())
                return -1;
        }
        return port;
    }

private slots:
    // Both happen once, before any TestApp exists, as the program's own startup does.
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
    }

    void aFirstStartShowsTheWindowsAndTheBuiltInEntries() {
        // The first slot, so this is the first start in the fresh shared HOME.
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        QVERIFY(main && main->isVisible());
        QVERIFY(app.GetChatWind() && app.GetChatWind()->isVisible());
        // Side by side (the offscreen screen is wide enough): neither hides the other.
        QVERIFY(!main->geometry().intersects(app.GetChatWind()->geometry()));
        QVERIFY(!QApplication::windowIcon().isNull());

        auto* list = Pane<CReflectListView>(main, "REFS");
        QVERIFY(list);
        // A fresh home gets exactly two built-in entries; the names are sorted before comparing so
        // their row order doesn't matter.
        QCOMPARE(list->count(), 2);
        QStringList names;
        for (int row = 0; row < list->count(); ++row)
            names << QString::fromStdString(list->RowName(row));
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("** Zorvi Home **"),
                                     QStringLiteral("Local Reflector")}));
        struct stat info {};
        // The directory database must already exist in the config folder after the first start;
        // stat returns 0 when it does.
        QCOMPARE(stat((fHome.Config() + "/reflectors.db").c_str(), &info), 0);
        // This default nickname is the placeholder that a later connect refuses.
        QCOMPARE(Pane<QLineEdit>(main, "NICK")->text(), QStringLiteral("Your Name"));
        QVERIFY(Pane<QPushButton>(main, "CONN")->isVisible());
        QVERIFY(!Pane<QPushButton>(main, "DISC")->isVisible());

        // Without a connection these are off, from the application and from the window.
        for (CommandT command : {1028, 10002, 10003, 10004}) {
            QVERIFY2(!CommandEnabled(app, command), qPrintable(QString::number(command)));
            QVERIFY(!CommandEnabled(*main, command));
        }
        // These stay enabled offline; only the window's answer is checked.
        for (CommandT command : {1, 10, 27, 10000, 10001})
            QVERIFY(CommandEnabled(*main, command));

        // Quitting keeps the main window's place, and the chat window's settings, for the
        // next start; the chat commands are on without a connection.
        for (CommandT command : {1027, 1030, 11003, 11005, 11006, 11007})
            QVERIFY2(CommandEnabled(app, command), qPrintable(QString::number(command)));
        // Both are moved off their defaults so the values read back after quitting can be told
        // apart from a fresh start's.
        main->move(40, 50);
        app.GetChatWind()->SetFontSize(17);
        app.Quit();
        // Quitting destroys the main window, so the pointer getter returns null.
        QVERIFY(!app.GetMainWind());
        pref_rect_t place;
        // Read returns 0 on success; the stored rectangle, not the requested 40,50, is what the
        // second start must reproduce.
        QCOMPARE(CPref::Read("Window_134", &place), 0);
        int visible = 0;
        QCOMPARE(CPref::Read("Visible_134", &visible), 0);
        QCOMPARE(visible, 1);

        // Same preferences block, so only what the first start saved can explain the restored
        // place and font size.
        TestApp again(CRepeaterLoop::Main(), fPreferences);
        again.Start();
        QCOMPARE(again.GetMainWind()->geometry().topLeft(), QPoint(place.left, place.top));
        QCOMPARE(again.GetChatWind()->GetFontSize(), 17);
        again.Quit();
    }

    void connectingReachesTheReflectorShowsItsMessageAndDisconnects() {
        CPeerProcess reflector;
        // The reflector is told to send this message to each client as it joins.
        const int port = StartReflector(reflector, {"motd-on-join Welcome to the test reflector"});
        QVERIFY(port > 0);

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        // A speaker of its own, so the only message is the reflector's.
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        FillEntry(main, QStringLiteral("Test reflector"),
                  QString::fromStdString(UniqueLoopbackAddress(1)) + ":" + QString::number(port));
        // Clicking blocks until the connect attempt has finished, so the state checks below need
        // no waiting.
        Pane<QPushButton>(main, "CONN")->click();  // returns once connected

        QVERIFY(main->IsConnected());
        QVERIFY(Pane<QPushButton>(main, "DISC")->isVisible());
        QVERIFY(!Pane<QPushButton>(main, "CONN")->isVisible());
        QVERIFY(CommandEnabled(app, 10004));
        QVERIFY(CommandEnabled(*main, 1028));
        // The list marks the row of the connected entry.
        QCOMPARE(Pane<CReflectListView>(main, "REFS")->ConnectedRow() >= 0, true);
        reflector_t entry;
        // Connecting saved the typed entry under its name with one access and a nonzero access
        // time; GetReflectorByName returns 0 when found.
        QCOMPARE(main->Directory().GetReflectorByName("Test reflector", &entry), 0);
        QCOMPARE(entry.access_count, 1);
        QVERIFY(entry.last_access != 0);

        // The message arrives after joining, so its dialog is waited for rather than expected at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(VisibleMessageDialog() != nullptr, kEventMs);
        CMessageDialog* motd = VisibleMessageDialog();
        QCOMPARE(Pane<QLabel>(motd, "TEXT")->text(),
                 QStringLiteral("Welcome to the test reflector"));
        // The dialog's title names the entry it came from.
        QVERIFY(motd->windowTitle().contains(QStringLiteral("Test reflector")));
        Pane<QPushButton>(motd, "OKAY")->click();
        // Waiting for it to close keeps a later VisibleMessageDialog call from finding this one.
        QTRY_VERIFY_WITH_TIMEOUT(VisibleMessageDialog() == nullptr, kEventMs);

        // The window's state changes at once on disconnect, but the reflector notices the client
        // leaving later, so that is waited for.
        Pane<QPushButton>(main, "DISC")->click();
        QVERIFY(!main->IsConnected());
        QVERIFY(Pane<QPushButton>(main, "CONN")->isVisible());
        QVERIFY(!CommandEnabled(app, 10004));
        QVERIFY(!reflector.WaitFor({"\"client-left\""}, kEventMs).empty());
        app.Quit();
    }

    void aReflectorFallingSilentEndsTheSessionAfterTheTimeout() {
        CPeerProcess reflector;
        const int port = StartReflector(reflector, {});
        QVERIFY(port > 0);
        // Only the session timeout is shortened, to 2 (seconds, as the chat text in the next
        // slot's table says), in a separate block; fPreferences is left as loaded.
        preferences_t quick = fPreferences.Values();
        quick.sessionTimeout = 2;
        CPrefBlock preferences;
        preferences.SetValues(quick);

        TestApp app(CRepeaterLoop::Main(), preferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        FillEntry(main, QStringLiteral("Falls silent"),
                  QString::fromStdString(UniqueLoopbackAddress(1)) + ":" + QString::number(port));
        Pane<QPushButton>(main, "CONN")->click();
        QVERIFY(main->IsConnected());
        // The reflector acknowledges "silence" and then the app hears nothing more from it, so the
        // app must end the session by itself.
        reflector.WriteLine("silence");
        QVERIFY(!reflector.WaitFor({"\"ok\""}, kEventMs).empty());
        // With a 2-second timeout the session should end well within the kEventMs bound.
        QTRY_VERIFY_WITH_TIMEOUT(!main->IsConnected(), kEventMs);
        QVERIFY(Pane<QPushButton>(main, "CONN")->isVisible());
        app.Quit();
    }

    // Each way a running session ends leaves its story in the chat: the attempt, the
    // connection, what the reflector said, and why it ended.
    void everyEndOfASessionIsToldInTheChat_data() {
        // Each row starts a reflector with its before commands, connects to an entry named Story,
        // does its after action, and expects the told lines in order in the transcript.
        QTest::addColumn<QStringList>("before");  // reflector commands before connecting
        QTest::addColumn<QString>("after");       // after: a reflector command, or "DISC"
        QTest::addColumn<int>("sessionTimeout");
        QTest::addColumn<QStringList>("told");
        // The user ends the session; the last line gives the reason.
        QTest::newRow("closed by the user")
            << QStringList() << "DISC" << 0
            << QStringList{"Connecting to Story", "<<Connected to", "<<Disconnected from",
                           "You disconnected."};
        // The reflector goes quiet and the 2-second session timeout ends the session, as the last
        // line states.
        QTest::newRow("reflector falls silent")
            << QStringList() << "silence" << 2
            << QStringList{"Connecting to Story", "<<Connected to", "<<Disconnected from",
                           "went silent: nothing was heard for 2 seconds"};
        // An empty after means nothing is done after the click: the reflector refuses while
        // connecting, so no "<<Connected to" line is expected.
        QTest::newRow("refused") << QStringList{"refuse Full today"} << "" << 0
                                 << QStringList{"Connecting to Story",
                                                "The reflector refused the connection: Full today"};
        // The message of the day appears in the chat, tagged with the entry's name, before the
        // user disconnects.
        QTest::newRow("message of the day, then closed by the user")
            << QStringList{"motd-on-join Welcome all"} << "DISC" << 0
            << QStringList{"Connecting to Story", "<<Connected to",
                           "Message of the day: Story: Welcome all", "You disconnected."};
    }
    void everyEndOfASessionIsToldInTheChat() {
        QFETCH(QStringList, before);
        QFETCH(QString, after);
        QFETCH(int, sessionTimeout);
        QFETCH(QStringList, told);
        // StartReflector takes std::string commands.
        std::vector<std::string> commands;
        for (const QString& command : before)
            commands.push_back(command.toStdString());
        CPeerProcess reflector;
        const int port = StartReflector(reflector, commands);
        QVERIFY(port > 0);
        preferences_t quick = fPreferences.Values();
        // Rows that do not depend on the timeout give 0.
        quick.sessionTimeout = sessionTimeout;
        CPrefBlock preferences;
        preferences.SetValues(quick);

        TestApp app(CRepeaterLoop::Main(), preferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        FillEntry(main, QStringLiteral("Story"),
                  QString::fromStdString(UniqueLoopbackAddress(1)) + ":" + QString::number(port));
        Pane<QPushButton>(main, "CONN")->click();
        if (after == QStringLiteral("DISC")) {
            // What comes before the end is shown before the user ends it.
            QStringList beforeTheEnd = told.mid(0, told.size() - 1);
            beforeTheEnd.removeAll(QStringLiteral("<<Disconnected from"));
            // Waiting for these before the click makes sure the session is fully up, so the user
            // ends a running session rather than an attempt; the transcript is the failure
            // message.
            QTRY_VERIFY2_WITH_TIMEOUT(InOrder(Transcript(app), beforeTheEnd),
                                      qPrintable(Transcript(app)), kEventMs);
            Pane<QPushButton>(main, "DISC")->click();
        } else if (!after.isEmpty()) {
            // The command is sent after connecting and acknowledged before the slot goes on to
            // wait for the end.
            reflector.WriteLine(after.toStdString());
            QVERIFY(!reflector.WaitFor({"\"ok\""}, kEventMs).empty());
        }
        // Every row ends disconnected: by the click, the timeout or the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(!main->IsConnected(), kEventMs);
        // The whole story is checked only once the session is over, since the last line is written
        // at the end.
        QTRY_VERIFY2_WITH_TIMEOUT(InOrder(Transcript(app), told), qPrintable(Transcript(app)),
                                  kEventMs);
        app.Quit();
    }

    void failedConnectionsEndInClearNotices() {
        struct Case {
            const char* name;
            bool reflectorAnswers;
            QString address;
            QString expected;
        };
        CPeerProcess reflector;
        // One reflector, told to stay silent, serves the "silent reflector" case; the other cases
        // never reach it.
        const int port = StartReflector(reflector, {"silence"});
        QVERIFY(port > 0);
        // The expected text is matched as a substring of the notice. The third case uses the port
        // that FreeLoopbackPort gives for datagram sockets on the same loopback address.
        const Case cases[] = {
            {"unknown host", false, QStringLiteral("no-such-host.invalid"),
             QStringLiteral("could not be found")},
            {"silent reflector", false,
             QString::fromStdString(UniqueLoopbackAddress(1)) + ":" + QString::number(port),
             QStringLiteral("did not answer within 2 seconds")},
            {"nothing on the port", false,
             QString::fromStdString(UniqueLoopbackAddress(1)) + ":" +
                 QString::number(FreeLoopbackPort(SOCK_DGRAM, UniqueLoopbackAddress(1).c_str())),
             QStringLiteral("nothing listens on that port")},
        };

        preferences_t quick = fPreferences.Values();
        // A 2-second connect timeout, matching the "within 2 seconds" text of the silent case.
        quick.connTimeout = 2;
        CPrefBlock preferences;
        preferences.SetValues(quick);

        TestApp app(CRepeaterLoop::Main(), preferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        // All cases run one after another in the same app; each refills the entry and gets its own
        // answerer.
        for (const Case& c : cases) {
            FillEntry(main, QString::fromLatin1(c.name), c.address);
            QString notice;
            // Created before the click, because the click returns only after the notice is
            // answered.
            CNoticeAnswerer answerer(&notice);
            Pane<QPushButton>(main, "CONN")->click();
            QVERIFY2(notice.contains(c.expected), qPrintable(notice));
            // The transcript says it was only an attempt, and why it failed.
            const QString said = Transcript(app).section(QStringLiteral("Connecting to"), -1);
            QVERIFY2(InOrder(said, {QString::fromLatin1(c.name), c.expected}), qPrintable(said));
            QVERIFY2(!said.contains(QStringLiteral("<<Connected to")), qPrintable(said));
            QVERIFY(!main->IsConnected());
            // A failed attempt leaves no connection object behind.
            QVERIFY(!main->GetConnection());
            QVERIFY(Pane<QPushButton>(main, "CONN")->isVisible());
        }
        app.Quit();
    }

    void importingAWebListFillsTheDirectoryAndAFailedFetchCanBeCancelled() {
        const std::string folder = fHome.Root() + "/web";
        QVERIFY(MakeFoldersForTest(folder));
        // Two whole lines of nine fields and one of three; the first ends in CR LF and the others
        // in LF, and both whole lines must import.
        std::ofstream(folder + "/list.txt") << "Web One,web1.example.org,3,0,0,0,100,0,50\r\n"
                                            << "Too short,web2.example.org,1\n"
                                            << "Web Two,web2.example.org,4,0,0,0,200,0,60\n";
        CPeerProcess server;
        // Python's http.server on its own loopback address; port 0 lets the system choose, and -u
        // makes its startup line reach WaitFor without buffering.
        QVERIFY(
            server.Start("/usr/bin/env", {"python3", "-u", "-m", "http.server", "--bind",
                                          UniqueLoopbackAddress(3), "--directory", folder, "0"}));
        const std::string serving = server.WaitFor({"Serving HTTP"}, kEventMs);
        QVERIFY(!serving.empty());
        // The port is read from the startup line: find locates " port ", +6 skips its six
        // characters, and stoi reads the digits up to the next non-digit. From "... port 43561
        // (http..." it takes 43561.
        const size_t at = serving.find(" port ") + 6;
        const std::string base = "http://" + UniqueLoopbackAddress(3) + ":" +
                                 std::to_string(std::stoi(serving.substr(at))) + "/";

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        // Entry count before either import, as the baseline for both checks.
        const int before = Pane<CReflectListView>(main, "REFS")->count();

        // A list that is not there: the error is offered, and cancelled.
        bool sawError = false;
        bool asked = false;
        {
            // Runs while the import command's dialogs block ObeyCommand. The first pass that finds
            // the import dialog fills in a missing file's URL once (asked keeps it from
            // refilling); the script ends, returning true, only when the error dialog appears.
            CPoller script([&] {
                // The error (not the notice that comes before it) offers to try again.
                auto* error = VisibleMessageDialog();
                // Only the dialog whose text says the list could not be fetched counts; the notice
                // shown before it is passed over.
                if (error && Pane<QLabel>(error, "TEXT")
                                 ->text()
                                 .contains(QStringLiteral("could not be fetched"))) {
                    sawError = true;
                    // Cancel turns down the offer to try again, which ends the import.
                    Pane<QPushButton>(error, "CNCL")->click();
                    return true;
                }
                if (auto* dialog = VisibleTopLevel<CImportDialog>(); dialog && !asked) {
                    asked = true;
                    Pane<QLineEdit>(dialog, "SURL")
                        ->setText(QString::fromStdString(base + "missing.txt"));
                    Pane<QPushButton>(dialog, "IMPR")->click();
                }
                return false;
            });
            // ObeyCommand returns true when it handled the command; the braces destroy the poller
            // before the next phase begins.
            QVERIFY(main->ObeyCommand(CReflectWind::kCommandImport, nullptr));
        }
        QVERIFY(sawError);
        // A failed fetch adds nothing.
        QCOMPARE(Pane<CReflectListView>(main, "REFS")->count(), before);
        QVERIFY(!VisibleTopLevel<CImportDialog>());

        // The served list: its two whole entries arrive, the short line is skipped.
        {
            // Answers the first import dialog it sees with the served list and ends at once.
            CPoller script([&] {
                auto* dialog = VisibleTopLevel<CImportDialog>();
                if (!dialog)
                    return false;
                Pane<QLineEdit>(dialog, "SURL")->setText(QString::fromStdString(base + "list.txt"));
                Pane<QCheckBox>(dialog, "OVWR")->setChecked(true);
                Pane<QPushButton>(dialog, "IMPR")->click();
                return true;
            });
            QVERIFY(main->ObeyCommand(CReflectWind::kCommandImport, nullptr));
        }
        QVERIFY(!VisibleTopLevel<CImportDialog>());
        // Exactly two entries arrive: the three-field line is skipped.
        QCOMPARE(Pane<CReflectListView>(main, "REFS")->count(), before + 2);
        reflector_t entry;
        QCOMPARE(main->Directory().GetReflectorByName("Web Two", &entry), 0);
        QCOMPARE(std::string(entry.address), std::string("web2.example.org"));
        QCOMPARE(int(entry.conf_id), 4);
        // -1 means no entry with that name.
        QCOMPARE(main->Directory().GetReflectorByName("Too short", &entry), -1);
        app.Quit();
        // The server is stopped only after the app has quit.
        server.Kill(SIGTERM);
    }

    void savedPlacesAreKeptOnTheDesktopAndDefaultsFollowTheAvailableArea() {
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        const QRect fallback(10, 20, 300, 200);
        struct Case {
            QRect saved;
            QPoint expected;
        };
        // A rectangle that still touches the desktop keeps its place; one wholly past an edge
        // moves only along that axis, to the left or top edge. For x = desktop.right() + 40 the
        // result is x = desktop.left(), with y 100 unchanged.
        const Case cases[] = {
            // Partly off the desktop: left where it was.
            {QRect(desktop.right() - 50, 100, 300, 200), QPoint(desktop.right() - 50, 100)},
            {QRect(-100, -50, 300, 200), QPoint(-100, -50)},
            // Wholly beyond an edge: back to the left or top edge, size kept.
            {QRect(desktop.right() + 40, 100, 300, 200), QPoint(desktop.left(), 100)},
            {QRect(-400, 100, 300, 200), QPoint(desktop.left(), 100)},
            {QRect(100, desktop.bottom() + 10, 300, 200), QPoint(100, desktop.top())},
            {QRect(desktop.right() + 5, desktop.bottom() + 5, 300, 200), desktop.topLeft()},
        };
        for (const Case& c : cases) {
            // Every case here also keeps the saved size.
            const QRect placed = KeepOnDesktop(c.saved, fallback);
            QCOMPARE(placed.topLeft(), c.expected);
            QCOMPARE(placed.size(), c.saved.size());
        }

        // The available area, unlike the geometry above, leaves out space the screen reserves.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget chat;
        chat.resize(300, 120);
        // For 133 the window sits at the bottom left of the available area; QRect::bottom() is top
        // + height - 1, hence the +1. For an area from y 0 with height 768: 767 + 1 - 120 = 648.
        SetDefaultWindowLocation(&chat, 133);
        QCOMPARE(chat.pos(), QPoint(available.left(), available.bottom() + 1 - 120));
        QWidget other;
        other.move(33, 44);
        // For 160 the position set beforehand is left as it was.
        SetDefaultWindowLocation(&other, 160);
        QCOMPARE(other.pos(), QPoint(33, 44));
        // A main window too tall to stand above the chat opens at the top.
        QWidget main;
        // As tall as the available area, so there is no room for it above another window.
        main.resize(300, available.height());
        SetDefaultWindowLocation(&main, 134);
        QCOMPARE(main.pos(), available.topLeft());
    }

    void theAboutBoxNamesTheVersionAndTheVideoLibrary() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        QString version, video, credits;
        int scrolled = 0;
        bool hiddenAtFirst = false;
        {
            // Reads the box, shows the credits, waits for them to start scrolling (bounded),
            // then closes it.
            QElapsedTimer waiting;
            CPoller script([&] {
                auto* about = VisibleTopLevel<CAboutBox>();
                if (!about)
                    return false;
                auto* thanks = Pane<QTextBrowser>(about, "THNK");
                if (!about->CreditsShown()) {
                    version = Pane<QLabel>(about, "VER1")->text();
                    video = Pane<QLabel>(about, "MPEG")->text();
                    hiddenAtFirst = !thanks->isVisible();
                    Pane<QPushButton>(about, "SHOW")->click();
                    waiting.start();
                    return false;
                }
                credits = thanks->toPlainText();
                scrolled = thanks->verticalScrollBar()->value();
                if (scrolled == 0 && waiting.elapsed() < kEventMs)
                    return false;
                Pane<QPushButton>(about, "OKAY")->click();
                return true;
            });
            QVERIFY(app.GetMainWind()->ObeyCommand(CApplication::kCommandAbout, nullptr));
        }
        QCOMPARE(version, QStringLiteral("Zorvi 1.1a8 (en)"));
        QVERIFY2(credits.contains(QStringLiteral("libavcodec")), qPrintable(credits));
        QVERIFY(hiddenAtFirst);
        QVERIFY(scrolled > 0);
        // The whole label must be "Lavc" and three dot-separated numbers, nothing more.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Lavc\\d+\\.\\d+\\.\\d+$")).match(video).hasMatch(),
            qPrintable(video));
        QVERIFY(!VisibleTopLevel<CAboutBox>());
        app.Quit();
    }

    void aNewerVersionIsOfferedAtStartAndAnEqualOneIsNot() {
        TempFolder site;
        LocalWebServer server(site.Path());
        QVERIFY(server.Accepts());
        app_options_t options;
        // Every start in the loop checks its version against the file served here.
        options.versionUrl = server.Url("/version.txt");
        // The file is rewritten, truncated, before each start: the first body must be offered and
        // the second must not.
        for (const char* body : {"110009\n", "110008\n"}) {
            std::ofstream(site.File("version.txt"), std::ios::trunc) << body;
            QString offer;
            // Made before the app starts, since the offer can appear during Start; it keeps the
            // text and cancels the dialog.
            CPoller script([&] {
                CMessageDialog* dialog = VisibleMessageDialog();
                if (!dialog)
                    return false;
                offer = Pane<QLabel>(dialog, "TEXT")->text();
                Pane<QPushButton>(dialog, "CNCL")->click();
                return true;
            });
            TestApp app(CRepeaterLoop::Main(), fPreferences, options);
            app.Start();
            QVERIFY(app.GetMainWind()->isVisible());
            // Waiting for the check to finish before judging keeps an empty offer from passing
            // just because the answer had not arrived.
            QTRY_VERIFY_WITH_TIMEOUT(!CVersionCheck::IsChecking(), kEventMs);
            if (std::string(body) == "110009\n")
                QVERIFY2(offer.contains(QStringLiteral("110009")), qPrintable(offer));
            else
                QVERIFY2(offer.isEmpty(), qPrintable(offer));
            app.Quit();
        }
    }

    void escapeHidesTheApplicationOnlyWhenTheOptionIsOn() {
        // The application reads the block it was given as it is now (the dialog edits it).
        CPrefBlock preferences = fPreferences;
        TestApp app(CRepeaterLoop::Main(), preferences);
        app.Start();
        CKeyPress escape;
        escape.key = Qt::Key_Escape;
        // A static switch that outlives this app; it is turned off again before the second app
        // quits so later slots run without it.
        CPreferences::SetCMVForTesting(true);  // the option belongs to extended mode
        int freezes = 0;
        // The freezer is replaced with a counter, so this app counts freezes instead of freezing
        // its video.
        app.SetOwnVideoFreezer([&freezes] { ++freezes; });
        // Off first, then on: HandleKeyPress returns whether Escape was handled, and the count is
        // cumulative, so it is 0 after the first pass and 1 after the second.
        for (bool on : {false, true}) {
            preferences_t block = fPreferences.Values();
            block.escHidesZorvi = on ? 1 : 0;
            preferences.SetValues(block);
            QCOMPARE(app.HandleKeyPress(escape), on);
            QCOMPARE(freezes, on ? 1 : 0);  // hidden, our own video freezes too
            if (!on)
                QVERIFY(app.GetMainWind()->isVisible() && !app.GetMainWind()->isMinimized());
        }
        app.Quit();

        // As the program wires it, Escape freezes our own video source.
        TestApp wired(CRepeaterLoop::Main(), preferences);
        wired.Start();
        QVERIFY(!wired.GetConference().Video().IsFrozen());
        QVERIFY(wired.HandleKeyPress(escape));
        QVERIFY(wired.GetConference().Video().IsFrozen());
        CPreferences::SetCMVForTesting(false);
        wired.Quit();
    }

    // Each field takes exactly what is stored or sent: nothing typed is cut off later.
    void textFieldsTakeWhatGoesOnTheWire() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        // The nickname limit comes from kMaxNameLength; the other three are fixed.
        const std::pair<const char*, int> limits[] = {
            {"NICK", int(kMaxNameLength)}, {"NAME", 255}, {"ADDR", 255}, {"CONF", 5}};
        for (const auto& [id, limit] : limits)
            QVERIFY2(PaneNamed<QLineEdit>(app.GetMainWind(), id)->maxLength() == limit, id);
        app.Quit();
    }

    // Deleting an entry asks first; while connected it is off and says why.
    void deletingAnEntryAsksFirstAndWaitsForTheSessionToEnd() {
        CPeerProcess reflector;
        const int port = StartReflector(reflector, {});
        QVERIFY(port > 0);
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        auto* list = Pane<CReflectListView>(main, "REFS");
        FillEntry(main, QStringLiteral("Doomed"),
                  QString::fromStdString(UniqueLoopbackAddress(1)) + ":" + QString::number(port));
        // APLY saves the filled entry to the directory so it can be selected and deleted.
        Pane<QPushButton>(main, "APLY")->click();
        list->SelectByName("Doomed");
        const int entries = list->count();

        // Cancel first, which must keep the entry, then OK, which must remove exactly one.
        for (const char* answer : {"CNCL", "OKAY"}) {
            QString asked;
            // Answers the confirmation with the button named by answer.
            CPoller answerer([&] {
                CMessageDialog* dialog = VisibleMessageDialog();
                if (!dialog)
                    return false;
                asked = Pane<QLabel>(dialog, "TEXT")->text();
                PaneNamed<QPushButton>(dialog, answer)->click();
                return true;
            });
            // The click returns only after the question has been answered.
            Pane<QPushButton>(main, "REFD")->click();
            QVERIFY2(asked.contains(QStringLiteral("\"Doomed\"")), qPrintable(asked));
            QCOMPARE(list->count(), QString(answer) == "CNCL" ? entries : entries - 1);
        }
        reflector_t gone;
        // Nonzero: the entry is gone from the directory as well as from the list.
        QVERIFY(main->Directory().GetReflectorByName("Doomed", &gone) != 0);

        // Connects straight to the address and port, since the entry itself has been deleted.
        main->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, "tester");
        QVERIFY(main->IsConnected());
        auto* remove = Pane<QPushButton>(main, "REFD");
        // While connected, deleting is disabled and its tooltip points to disconnecting.
        QVERIFY(!remove->isEnabled());
        QVERIFY(remove->toolTip().contains(QStringLiteral("Disconnect")));
        main->DoDisconnect();
        // Disconnecting enables it again at once.
        QVERIFY(remove->isEnabled());
        app.Quit();
    }

    void aDefaultOrBlankNicknameIsRefused() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        for (const char* name : {"Your Name", "   "}) {
            // FillEntry also sets the nickname, which the next line overwrites; the address
            // carries no port, since the connect is refused before any network use.
            FillEntry(main, QStringLiteral("Local Reflector"), QStringLiteral("127.0.0.1"));
            Pane<QLineEdit>(main, "NICK")->setText(QString::fromLatin1(name));
            QString notice;
            CNoticeAnswerer answerer(&notice);
            Pane<QPushButton>(main, "CONN")->click();
            QVERIFY2(notice.contains(QStringLiteral("nickname")), qPrintable(notice));
            // Refused before any connection object was made.
            QVERIFY(!main->GetConnection());
        }
        app.Quit();
    }

    // The translation window opens where it was left, shown or hidden as it was; a start in
    // which it was never shown saves no place for it.
    void theTranslationWindowKeepsItsPlaceAcrossStarts() {
        const ResIDT id = CTranslateWind::kWindowID;
        const QRect place(140, 160, 520, 340);  // above the window's smallest size
        const auto translation = [](TestApp& app) { return app.GetChat()->TranslateWindow(); };
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            app.Quit();
        }
        QVERIFY(!HasSavedWindowPosition(id));
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            // Shown by its command, then given a place; quitting with it shown saves both.
            QVERIFY(app.ObeyCommand(CAppChat::kCommandShowTranslation, nullptr));
            translation(app)->setGeometry(place);
            app.Quit();
        }
        QVERIFY(HasSavedWindowPosition(id));
        // The first start finds it shown and hides it before quitting, so the second start must
        // find it hidden at the same place.
        for (const bool shown : {true, false}) {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            QCOMPARE(translation(app)->geometry(), place);
            QCOMPARE(translation(app)->isVisible(), shown);
            // Only when that environment variable is set; it is raised so the screenshot shows it
            // in front.
            if (shown && qEnvironmentVariableIsSet("ZORVI_TRANSLATION_SHOT")) {
                // docs/screenshots/translation-place.sh: in front, as the user left it.
                translation(app)->raise();
                ShootScreen("ZORVI_TRANSLATION_SHOT");
            }
            translation(app)->hide();
            app.Quit();
        }
    }
};

// QTEST_MAIN supplies main(), which creates the application and runs the slots; the class is
// declared in this .cpp file, so its moc output is included here.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_qtest.moc"
