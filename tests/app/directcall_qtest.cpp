// Zorvi answering direct calls from zorvi-cli through dialog 150: accepting starts a direct
// session shown in the main window (and the caller's leaving ends it), denying sends the
// caller away and denies its name so the next call is turned away unasked, ignoring sends it
// away only. Also the desktop notification against a private session bus with a fake
// notification service, and without any bus.
#include <arpa/inet.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/AppResources.h"
#include "app/CAppChat.h"
#include "app/CAppDirectCalls.h"
#include "app/CAppearanceApp.h"
#include "app/CDesktopNotification.h"
#include "app/CIncomingCallDialog.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "chat/core/CDenyList.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Upper bound for each awaited event. The QTRY macros return as soon as their condition holds, so
// this bound only matters on failure.
constexpr int kEventMs = 10'000;
constexpr int kListenMs = 15'000;  // the listener starts 9 s after the last session

// Null while no incoming-call dialog is shown; the pollers call it again and again.
CIncomingCallDialog* VisibleCallDialog() {
    return VisibleTopLevel<CIncomingCallDialog>();
}

// Answers the next call dialog with `button`, after `edit` has seen it.
std::unique_ptr<CPoller> AnswerWith(const char* button,
                                    std::function<void(CIncomingCallDialog*)> edit = {}) {
    // Reports false until a call dialog is visible, and true once that dialog has been handled.
    return std::make_unique<CPoller>([button, edit] {
        CIncomingCallDialog* dialog = VisibleCallDialog();
        if (!dialog)
            return false;
        // edit runs before the click is scheduled, so what it reads or types is what the dialog
        // holds when it is answered.
        if (edit)
            edit(dialog);
        // ZORVI_SCREENSHOT_MS keeps the dialog up long enough to photograph it.
        QTimer::singleShot(
            qEnvironmentVariableIntValue("ZORVI_SCREENSHOT_MS"), dialog,
            [dialog, button] { dialog->findChild<QPushButton*>(QLatin1String(button))->click(); });
        // The click goes through a timer with the dialog as context, so it is dropped if the
        // dialog is deleted first. With the variable unset the delay is 0 and the click comes on
        // the next loop turn.
        return true;
    });
}

// Whether the caller has said so: its output is polled briefly, so the application's loop
// keeps running meanwhile, and asking twice gives the same answer.
bool Saw(CPeerProcess& caller, const std::vector<std::string>& parts) {
    // Count decides the answer, not WaitFor's result, so a line seen in an earlier call still
    // counts.
    caller.WaitFor(parts, 20);
    return caller.Count(parts) > 0;
}

// host selects the caller's own loopback address, and the dialog shows it: alice uses 3, mallory 4
// and then 5, carol 6. Every caller dials the application at address 2.
std::unique_ptr<CPeerProcess> Caller(const std::string& name, int host, int timeoutSeconds = 10) {
    auto caller = std::make_unique<CPeerProcess>();
    caller->Start(BuildPath("cli/zorvi-cli"),
                  {"--direct", UniqueLoopbackAddress(2), "--bind", UniqueLoopbackAddress(host),
                   "--nickname", name, "--timeout", std::to_string(timeoutSeconds)});
    return caller;
}

// A notification service on a private bus: what it was told.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One entry per Notify call, in order.
    QStringList summaries;
    QStringList bodies;
    // The ids passed to CloseNotification, in order of arrival.
    QList<uint> closed;

public slots:
    // The signature follows the Notify method of the interface, so ExportAllSlots exposes it on
    // the bus. Only the summary and the body are kept.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        summaries << summary;
        bodies << body;
        // Ids count from 41: the first Notify returns 41 and the second returns 42, which the
        // notification test expects.
        return uint(40 + summaries.size());
    }
    void CloseNotification(uint id) { closed << id; }
};

}  // namespace

class DirectCallTest : public QObject {
    Q_OBJECT

    AppTestEnvironment fEnvironment;
    // Loaded once in initTestCase and handed to every TestApp these tests create.
    CPrefBlock fPreferences;

    // The application with its listener up.
    void StartListening(TestApp& app) {
        app.Start();
        // The nickname is set before waiting; the accepted caller later expects to see zorvi-user
        // join.
        Pane<QLineEdit>(app.GetMainWind(), "NICK")->setText(QStringLiteral("zorvi-user"));
        // kListenMs is longer than the 9 s the listener waits after a session, so this wait also
        // covers an app whose session just ended.
        QTRY_VERIFY_WITH_TIMEOUT(app.GetDirectCalls()->Calls().Listener().Listens(), kListenMs);
    }

private slots:
    void initTestCase() {
        RegisterAppWindows();
        LoadPreferences(fPreferences);
    }

    void theDialogShowsTheCallerAndOffersTheStoredRates() {
        // The rates are stored and read back first, so the dialog below is set up with values
        // known to be stored.
        CAppDirectCalls::StoreRates(33, 44);
        int transmit = 0;
        int receive = 0;
        CAppDirectCalls::LoadRates(&transmit, &receive);
        QCOMPARE(transmit, 33);
        QCOMPARE(receive, 44);

        CDialogHandler handler(CIncomingCallDialog::kDialogID, nullptr);
        auto* dialog = dynamic_cast<CIncomingCallDialog*>(handler.GetDialog());
        QVERIFY(dialog);
        // The name contains markup characters; the plain-text check below makes sure the NAME
        // label shows them literally.
        dialog->SetUp("Ren\x8e <b>", inet_addr("192.0.2.7"), 33, 44);
        QCOMPARE(Pane<QLabel>(dialog, "NAME")->text(), QString::fromUtf8("Ren\u00e9 <b>"));
        QCOMPARE(Pane<QLabel>(dialog, "NAME")->textFormat(), Qt::PlainText);
        QCOMPARE(Pane<QLabel>(dialog, "ADDR")->text(), QStringLiteral("192.0.2.7"));
        QCOMPARE(Pane<QLineEdit>(dialog, "DCTX")->text(), QStringLiteral("33"));
        // Text that is not a number leaves GetReceiveKbps at the rate given to SetUp (44); a
        // number replaces it (96).
        Pane<QLineEdit>(dialog, "DCRX")->setText(QStringLiteral("not a rate"));
        QCOMPARE(dialog->GetReceiveKbps(), 44);
        Pane<QLineEdit>(dialog, "DCRX")->setText(QStringLiteral("96"));
        QCOMPARE(dialog->GetReceiveKbps(), 96);
        for (const char* button : {"ACCP", "DENY", "IGNR"}) {
            auto* pane = dialog->findChild<QPushButton*>(QLatin1String(button));
            // Each answer button must be reachable with the Tab key.
            QVERIFY(pane && pane->focusPolicy() & Qt::TabFocus);
        }
        QVERIFY(!Pane<QLineEdit>(dialog, "DCTX")->accessibleName().isEmpty());
        dialog->findChild<QPushButton*>(QStringLiteral("IGNR"))->click();
        // IGNR was clicked beforehand, so DoDialog returns the ignore message for it.
        QCOMPARE(handler.DoDialog(), CIncomingCallDialog::kMessageIgnore);
    }

    void anAcceptedCallIsADirectSessionThatEndsWhenTheCallerLeaves() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        StartListening(app);
        QString shownName;
        QString shownAddress;
        // Records what the dialog shows and types 77 as the transmit rate; accepting must then
        // store 77 under kDCTransmitRate.
        auto answerer = AnswerWith("ACCP", [&](CIncomingCallDialog* dialog) {
            shownName = Pane<QLabel>(dialog, "NAME")->text();
            shownAddress = Pane<QLabel>(dialog, "ADDR")->text();
            Pane<QLineEdit>(dialog, "DCTX")->setText(QStringLiteral("77"));
        });
        auto alice = Caller("alice", 3);
        CReflectWind* main = app.GetMainWind();
        // Being connected shows that ACCP was clicked and the direct session began.
        QTRY_VERIFY_WITH_TIMEOUT(main->IsConnected(), kEventMs);
        QCOMPARE(shownName, QStringLiteral("alice"));
        QCOMPARE(shownAddress, QString::fromStdString(UniqueLoopbackAddress(3)));
        QVERIFY(main->GetConnection()->IsDirect());
        QVERIFY(Pane<QPushButton>(main, "DISC")->isVisible());
        int stored = 0;
        QCOMPARE(CPref::Read("kDCTransmitRate", &stored), 0);
        QCOMPARE(stored, 77);
        // The caller must see us join under the nickname set in StartListening.
        QVERIFY(
            !alice->WaitFor({"participant-joined", "\"name\":\"zorvi-user\""}, kEventMs).empty());

        // The caller's close record ends our session.
        alice->WriteLine("quit");
        // Both the flag and the connection object must be gone, not just the flag.
        QTRY_VERIFY_WITH_TIMEOUT(!main->IsConnected() && !main->GetConnection(), kEventMs);
        QVERIFY(Pane<QPushButton>(main, "CONN")->isVisible());
        app.Quit();
    }

    void aDeniedCallerIsSentAwayAndItsNextCallIsTurnedAwayUnasked() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        StartListening(app);
        auto answerer = AnswerWith("DENY");
        auto mallory = Caller("mallory", 4);
        // Being sent away shows in the caller's output as a closed record with the reason ended.
        QTRY_VERIFY_WITH_TIMEOUT(Saw(*mallory, {"\"closed\"", "\"reason\":\"ended\""}), kEventMs);
        QVERIFY(app.GetChat()->DenyList().Denied(std::string_view("mallory")));
        QVERIFY(!app.GetMainWind()->IsConnected());

        // The second call is placed only after the listener is back up following the denied
        // session.
        QTRY_VERIFY_WITH_TIMEOUT(app.GetDirectCalls()->Calls().Listener().Listens(), kListenMs);
        bool asked = false;
        // Never reports done, so it keeps watching for the rest of the test and records whether
        // any call dialog appeared.
        CPoller watcher([&asked] {
            asked = asked || VisibleCallDialog() != nullptr;
            return false;
        });
        // A 3 s caller timeout, so the turned-away caller reports no-answer well within kEventMs.
        auto again = Caller("mallory", 5, 3);
        QTRY_VERIFY_WITH_TIMEOUT(Saw(*again, {"\"error\"", "no-answer"}), kEventMs);
        // The denied name was turned away without the dialog ever being shown.
        QVERIFY(!asked);
        app.Quit();
    }

    void anIgnoredCallerIsSentAwayButNotDenied() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        StartListening(app);
        auto answerer = AnswerWith("IGNR");
        auto carol = Caller("carol", 6);
        QTRY_VERIFY_WITH_TIMEOUT(Saw(*carol, {"\"closed\"", "\"reason\":\"ended\""}), kEventMs);
        // Ignoring must leave carol off the deny list, unlike DENY.
        QVERIFY(!app.GetChat()->DenyList().Denied(std::string_view("carol")));
        QVERIFY(!app.GetMainWind()->IsConnected());
        app.Quit();
    }

    void aNotificationIsPostedAndTakenBackOnlyWhereAServiceRuns() {
        // Without a bus: nothing happens, and nothing waits.
        CDesktopNotification nowhere(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
        nowhere.Post(QStringLiteral("Incoming call"), QStringLiteral("alice calls"));
        nowhere.Remove();
        QCOMPARE(nowhere.GetId(), 0u);

        QProcess daemon;
        // --print-address=1 writes the bus address to standard output as one line, which is read
        // below.
        daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
             QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:tmpdir=/tmp")});
        // Where dbus-daemon cannot start, the test is skipped rather than failed.
        if (!daemon.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), kEventMs);
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        {
            // Client and service use two named connections to the same private bus, so each
            // notification travels over the bus to the fake.
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("client"));
            QVERIFY(bus.isConnected());
            // On a bus without the service, posting does nothing either.
            CDesktopNotification unserved(bus);
            unserved.Post(QStringLiteral("Incoming call"), QStringLiteral("alice calls"));
            // With no service registered, the id stays 0.
            QCOMPARE(unserved.GetId(), 0u);

            QDBusConnection service =
                QDBusConnection::connectToBus(address, QStringLiteral("service"));
            FakeNotifications fake;
            QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                           QDBusConnection::ExportAllSlots));
            // Registering both the path and the service name makes the fake the receiver of the
            // notification calls.
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

            CDesktopNotification notification(bus);
            notification.Post(QStringLiteral("Incoming call"), QStringLiteral("alice calls"));
            // The id arrives asynchronously; 41 is the fake's first id.
            QTRY_COMPARE_WITH_TIMEOUT(notification.GetId(), 41u, kEventMs);
            QCOMPARE(fake.summaries, QStringList{QStringLiteral("Incoming call")});
            notification.Remove();
            QTRY_COMPARE_WITH_TIMEOUT(fake.closed, QList<uint>{41u}, kEventMs);

            // Taken back before its number came: closed as soon as it comes.
            notification.Post(QStringLiteral("Incoming call"), QStringLiteral("bob calls"));
            // Remove comes before the reply carrying id 42. The close goes out once that id
            // arrives, and the id then reads 0.
            notification.Remove();
            QTRY_COMPARE_WITH_TIMEOUT(fake.closed, (QList<uint>{41u, 42u}), kEventMs);
            QCOMPARE(notification.GetId(), 0u);
        }
        // Called outside the block, so the QDBusConnection objects that used these names are
        // already destroyed.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
};

QTEST_MAIN(DirectCallTest)
#include "directcall_qtest.moc"
