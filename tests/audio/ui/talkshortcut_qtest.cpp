// The talk key through the desktop portal's global shortcuts: a private session bus started by
// the test carries a fake portal that records what the audio window binds and activates the
// shortcut when told; without the portal, or without its shortcut interface, the window says
// that the key works only while it is active.
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QTest>
#include <memory>

#include "audio/CMemoryAudioBackend.h"
#include "audio/ui/CAudioWind.h"
#include "audio/ui/CBevelButton.h"
#include "audio/ui/CPortalTalkShortcut.h"
#include "settings/CPref.h"
#include "tests/support/CPulseServer.h"
#include "tests/support/Panes.h"
#include "tests/support/Screenshot.h"

namespace {

constexpr int kEventMs = 5000;
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A dbus-daemon of the test's own, the process's session bus (set up before Qt asks for one).
class CPrivateBus {
public:
    CPrivateBus() {
        const std::string daemon = CPulseServer::FindProgram("dbus-daemon");
        char folder[] = "/tmp/zorvi-bus-XXXXXX";
        if (daemon.empty() || !mkdtemp(folder))
            return;
        fDir = folder;
        const std::string socket = fDir + "/bus";
        fPid =
            CPulseServer::Spawn({daemon, "--session", "--nofork", "--address=unix:path=" + socket},
                                "", fDir + "/daemon.log");
        for (int attempt = 0; attempt < 50 && fPid > 0 && access(socket.c_str(), F_OK) != 0;
             ++attempt)
            usleep(100'000);
        if (fPid <= 0 || access(socket.c_str(), F_OK) != 0)
            return;
        fAddress = QString::fromStdString("unix:path=" + socket);
        qputenv("DBUS_SESSION_BUS_ADDRESS", fAddress.toUtf8());
    }
    ~CPrivateBus() {
        CPulseServer::Terminate(fPid);
        if (!fDir.empty())
            std::filesystem::remove_all(fDir);
    }
    const QString& Address() const { return fAddress; }

private:
    std::string fDir;
    pid_t fPid = -1;
    QString fAddress;
};

// The desktop portal's global shortcuts, as far as the window uses them: it answers every
// request at once with the Response signal the real portal sends, records the shortcuts bound
// and the sessions closed, and activates a shortcut when the test says.
class CFakePortal : public QDBusVirtualObject {
public:
    CFakePortal(QDBusConnection bus, bool offersShortcuts)
        : fBus(std::move(bus)), fOffersShortcuts(offersShortcuts) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get")) {
            connection.send(fOffersShortcuts
                                ? message.createReply(QVariant::fromValue(QDBusVariant(1u)))
                                : message.createErrorReply(QDBusError::UnknownInterface,
                                                           QStringLiteral("no such interface")));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session") &&
            message.member() == QLatin1String("Close")) {
            closed << message.path();
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != QLatin1String(CPortalTalkShortcut::kInterface))
            return false;
        const QList<QVariant> arguments = message.arguments();
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const auto requestFor = [&](const QVariantMap& options) {
            return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        };
        if (message.member() == QLatin1String("CreateSession")) {
            const auto options = qdbus_cast<QVariantMap>(arguments.value(0));
            const QString request = requestFor(options);
            session =
                QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                    .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QVariantMap results;
            if (giveSessionHandle)
                results.insert(QStringLiteral("session_handle"), session);
            Respond(connection, request, createAnswer, results);
            return true;
        }
        if (message.member() == QLatin1String("BindShortcuts")) {
            auto shortcuts = qdbus_cast<portal_shortcuts_t>(arguments.value(1));
            const auto options = qdbus_cast<QVariantMap>(arguments.value(3));
            bound += shortcuts;
            boundSession = qdbus_cast<QDBusObjectPath>(arguments.value(0)).path();
            const QString request = requestFor(options);
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            for (portal_shortcut_t& shortcut : shortcuts)
                shortcut.properties.insert(QStringLiteral("trigger_description"),
                                           QStringLiteral("Press F8"));
            Respond(connection, request, answer,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}});
            return true;
        }
        return false;
    }

    QString introspect(const QString&) const override { return {}; }

    // Activated or Deactivated for `id` of `ofSession` (ours by default), from `from`.
    void Emit(const char* member, const QString& id = QStringLiteral("push-to-talk"),
              QString ofSession = {}, QDBusConnection* from = nullptr) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(CPortalTalkShortcut::kPath),
            QString::fromLatin1(CPortalTalkShortcut::kInterface), QString::fromLatin1(member));
        signal << QVariant::fromValue(QDBusObjectPath(ofSession.isEmpty() ? session : ofSession))
               << id << qulonglong(1234) << QVariantMap();
        (from ? *from : fBus).send(signal);
    }

    portal_shortcuts_t bound;
    QString boundSession;
    QString session;
    QStringList closed;
    uint answer = 0;  // 0: the user agreed to the binding
    uint createAnswer = 0;
    bool giveSessionHandle = true;

private:
    static void Respond(const QDBusConnection& connection, const QString& request, uint response,
                        const QVariantMap& results) {
        QDBusMessage signal =
            QDBusMessage::createSignal(request, kRequestInterface, QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
    }

    QDBusConnection fBus;
    bool fOffersShortcuts;
};

std::unique_ptr<CAudioWind> MakeWindow() {
    auto window = std::make_unique<CAudioWind>(
        nullptr, CPref::Store(),
        std::make_unique<CMemoryAudioBackend>(
            std::vector<audio_device_info_t>{{"Zed Headset", 1, 2, 8000}}));
    window->Station().SetDeviceWatch(false);  // memory devices run only when pumped
    window->show();
    return window;
}

}  // namespace

class TalkShortcutTest : public QObject {
    Q_OBJECT

public:
    explicit TalkShortcutTest(QString address) : fAddress(std::move(address)) {}

private:
    QString fAddress;
    std::unique_ptr<CFakePortal> fPortal;

    // The fake portal on its own connection, under the portal's bus name.
    QDBusConnection StartPortal(bool offersShortcuts) {
        QDBusConnection service =
            QDBusConnection::connectToBus(fAddress, QStringLiteral("fake-portal"));
        fPortal = std::make_unique<CFakePortal>(service, offersShortcuts);
        service.registerVirtualObject(QString::fromLatin1(CPortalTalkShortcut::kPath),
                                      fPortal.get(), QDBusConnection::SubPath);
        service.registerService(QString::fromLatin1(CPortalTalkShortcut::kService));
        return service;
    }

    void StopPortal() {
        {
            QDBusConnection service(QStringLiteral("fake-portal"));
            service.unregisterService(QString::fromLatin1(CPortalTalkShortcut::kService));
            service.unregisterObject(QString::fromLatin1(CPortalTalkShortcut::kPath),
                                     QDBusConnection::UnregisterTree);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        fPortal.reset();
    }

private slots:
    void initTestCase() {
        if (fAddress.isEmpty())
            QSKIP("dbus-daemon is not installed: no private session bus");
        RegisterPortalShortcutTypes();
    }

    // Each window starts with push-to-talk on and F8 unless a test stores otherwise.
    void init() {
        CPref::Delete("kAudioTalkKey");
        CPref::Delete("kAudioPTT");
    }

    void keysAreNamedAsThePortalNamesThem() {
        const struct {
            QKeySequence key;
            const char* trigger;
        } cases[] = {
            {QKeySequence(Qt::Key_F8), "F8"},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), "CTRL+SHIFT+t"},
            {QKeySequence(Qt::ALT | Qt::Key_Space), "ALT+space"},
            {QKeySequence(Qt::META | Qt::Key_5), "LOGO+5"},
            {QKeySequence(Qt::Key_PageUp), "Page_Up"},
            {QKeySequence(), ""},
        };
        for (const auto& c : cases)
            QCOMPARE(CPortalTalkShortcut::PortalTrigger(c.key), QString::fromLatin1(c.trigger));
    }

    // The shortcut is bound with the stored key, its activations hold the talk button (or
    // toggle it), and nothing but the portal's own activations of our shortcut count.
    void thePortalsShortcutWorksTheTalkButton() {
        QDBusConnection service = StartPortal(true);
        CPref::Write("kAudioTalkKey", "Ctrl+F9");
        auto window = MakeWindow();
        CAudioStation& station = window->Station();
        QTRY_COMPARE_WITH_TIMEOUT(fPortal->bound.size(), 1, kEventMs);
        QCOMPARE(fPortal->bound[0].id, QStringLiteral("push-to-talk"));
        QCOMPARE(fPortal->bound[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("CTRL+F9"));
        QCOMPARE(fPortal->boundSession, fPortal->session);
        auto* talk = Pane<CBevelButton>(window.get(), "MIKE");
        QTRY_VERIFY_WITH_TIMEOUT(talk->toolTip().contains(QStringLiteral("anywhere")), kEventMs);
        QVERIFY(window->TalkKeyNotice().isEmpty());
        QVERIFY(Pane<QLabel>(window.get(), "TKEY")->isHidden());

        // The stored key is the window's own key too; F8 is then an ordinary key.
        QTest::keyPress(window.get(), Qt::Key_F8);
        QVERIFY(!station.IsMicLive());
        QTest::keyRelease(window.get(), Qt::Key_F8);
        QTest::keyPress(window.get(), Qt::Key_F9, Qt::ControlModifier);
        QVERIFY(station.IsMicLive());
        QTest::keyRelease(window.get(), Qt::Key_F9, Qt::NoModifier);
        QVERIFY(!station.IsMicLive());

        // Push to talk: live while the shortcut is held.
        fPortal->Emit("Activated");
        QTRY_VERIFY_WITH_TIMEOUT(station.IsMicLive(), kEventMs);
        QVERIFY(talk->isDown());  // the user sees that the microphone is live
        ShootScreen("ZORVI_TALK_KEY_SHOT");
        fPortal->Emit("Deactivated");
        QTRY_VERIFY_WITH_TIMEOUT(!station.IsMicLive(), kEventMs);
        QVERIFY(!talk->isDown());

        // Not ours: another shortcut, another session, or anybody but the portal.
        QDBusConnection intruder =
            QDBusConnection::connectToBus(fAddress, QStringLiteral("intruder"));
        fPortal->Emit("Activated", QStringLiteral("something-else"));
        fPortal->Emit("Activated", QStringLiteral("push-to-talk"),
                      QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/other"));
        fPortal->Emit("Activated", QStringLiteral("push-to-talk"), {}, &intruder);
        QTest::qWait(300);
        QVERIFY(!station.IsMicLive());
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));

        // Toggle mode: each activation turns the microphone on or off; a release does not.
        Pane<QCheckBox>(window.get(), "PTT_")->click();
        fPortal->Emit("Activated");
        QTRY_VERIFY_WITH_TIMEOUT(station.IsMicLive(), kEventMs);
        fPortal->Emit("Deactivated");
        QTest::qWait(200);
        QVERIFY(station.IsMicLive());
        fPortal->Emit("Activated");
        QTRY_VERIFY_WITH_TIMEOUT(!station.IsMicLive(), kEventMs);

        // The session goes with the window.
        const QString session = fPortal->session;
        window.reset();
        QTRY_COMPARE_WITH_TIMEOUT(fPortal->closed, QStringList{session}, kEventMs);
        StopPortal();
    }

    // Without the portal, without its shortcut interface, when the user refuses, or when the
    // portal's answer is not what it should be: the key works in the window only, and the
    // window says so.
    void withoutTheShortcutTheWindowSaysTheKeyWorksOnlyThere() {
        const struct {
            const char* name;
            bool portal;
            bool offersShortcuts;
            uint answer;
            uint createAnswer;
            bool giveSessionHandle;
        } cases[] = {
            {"no portal", false, false, 0, 0, true},
            {"no shortcut interface", true, false, 0, 0, true},
            {"binding refused", true, true, 1, 0, true},
            {"session refused", true, true, 0, 2, true},
            {"session answer without its handle", true, true, 0, 0, false},
        };
        for (const auto& c : cases) {
            if (c.portal) {
                StartPortal(c.offersShortcuts);
                fPortal->answer = c.answer;
                fPortal->createAnswer = c.createAnswer;
                fPortal->giveSessionHandle = c.giveSessionHandle;
            }
            auto window = MakeWindow();
            QTRY_VERIFY2_WITH_TIMEOUT(!window->TalkKeyNotice().isEmpty(), c.name, kEventMs);
            QCOMPARE(window->TalkKeyNotice(),
                     QStringLiteral("F8 talks only while this window is active."));
            auto* notice = Pane<QLabel>(window.get(), "TKEY");
            QVERIFY(notice->isVisible());
            if (!c.portal)
                ShootScreen("ZORVI_TALK_KEY_NOTICE_SHOT");
            QVERIFY(!notice->accessibleName().isEmpty());
            QVERIFY(Pane<CBevelButton>(window.get(), "MIKE")
                        ->toolTip()
                        .contains(QStringLiteral("while this window is active")));
            // The key itself still works in the window.
            QTest::keyPress(window.get(), Qt::Key_F8);
            QVERIFY2(window->Station().IsMicLive(), c.name);
            QTest::keyRelease(window.get(), Qt::Key_F8);
            QVERIFY(!window->Station().IsMicLive());
            window.reset();
            if (c.portal)
                StopPortal();
        }
    }
};

int main(int argc, char** argv) {
    // The bus must be there before Qt first asks for the session bus.
    CPrivateBus bus;
    QApplication app(argc, argv);
    TalkShortcutTest test(bus.Address());
    return QTest::qExec(&test, argc, argv);
}

#include "talkshortcut_qtest.moc"
