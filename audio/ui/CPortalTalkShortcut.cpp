/*
 * Binds the talk key as a desktop-wide shortcut through the portal's GlobalShortcuts interface
 * over D-Bus. Bind probes the interface's version, then CreateSession asks for a session. Its
 * Response leads BindShortcut to register the one shortcut, and each request's Response is
 * subscribed on a token-based path before the call goes out. Fail and OnBindResponse end this with
 * a single AvailabilityKnown, guarded by fDecided. After success, Activated and Deactivated for
 * our session and shortcut become Pressed and Released.
 */
#include "audio/ui/CPortalTalkShortcut.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Letter and digit key codes equal their ASCII codes, so Key_T gives "t" and Key_5 gives "5",
// while Key_F8 gives "F8". A key in neither range nor the table falls back to Qt's portable text.
QString KeyName(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key)).toLower();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // The portal names keys as the X keyboard layer does.
    static const struct {
        int key;
        const char* name;
    } kNames[] = {{Qt::Key_Space, "space"},    {Qt::Key_Return, "Return"},
                  {Qt::Key_Escape, "Escape"},  {Qt::Key_Tab, "Tab"},
                  {Qt::Key_Insert, "Insert"},  {Qt::Key_Delete, "Delete"},
                  {Qt::Key_Home, "Home"},      {Qt::Key_End, "End"},
                  {Qt::Key_PageUp, "Page_Up"}, {Qt::Key_PageDown, "Page_Down"},
                  {Qt::Key_Pause, "Pause"},    {Qt::Key_ScrollLock, "Scroll_Lock"},
                  {Qt::Key_Print, "Print"},    {Qt::Key_Menu, "Menu"}};
    for (const auto& entry : kNames)
        if (entry.key == key)
            return QString::fromLatin1(entry.name);
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

// The session handle may arrive as an object path or as a string, and either gives its text. A
// missing value gives an empty string.
QString PathText(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

}  // namespace

// One shortcut goes on the bus as a structure of its id followed by its property map, and
// operator>> reads it back in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const portal_shortcut_t& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, portal_shortcut_t& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// BindShortcut marshals a portal_shortcuts_t and OnBindResponse casts one back, and both need
// these registrations, which the constructor makes.
void RegisterPortalShortcutTypes() {
    qDBusRegisterMetaType<portal_shortcut_t>();
    qDBusRegisterMetaType<portal_shortcuts_t>();
}

// Only the first key of the sequence counts. Modifiers come in the fixed order CTRL, ALT, SHIFT,
// LOGO, then the key.
QString CPortalTalkShortcut::PortalTrigger(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return {};
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << KeyName(combination.key());
    return parts.join(QLatin1Char('+'));
}

QDBusConnection CPortalTalkShortcut::SessionBus() {
    // Asking for the session bus where none is set up may start one (or wait for an X
    // server to say where it is): a desktop without one has no portal either.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With no bus address in the environment and no "bus" socket in the runtime directory, a
    // connection under a name never opened is returned. It reports itself not connected, which
    // Bind takes as having no portal.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return QDBusConnection(QStringLiteral("zorvi-no-session-bus"));
    return QDBusConnection::sessionBus();
}

CPortalTalkShortcut::CPortalTalkShortcut(QDBusConnection bus, QObject* parent)
    : ITalkShortcut(parent), fBus(std::move(bus)) {
    RegisterPortalShortcutTypes();
}

CPortalTalkShortcut::~CPortalTalkShortcut() {
    // There is nothing to close before a session was made. Close is sent without waiting for a
    // reply.
    if (fSession.isEmpty() || !fBus.isConnected())
        return;
    // The portal lets the shortcut go with its session.
    fBus.send(QDBusMessage::createMethodCall(QString::fromLatin1(kService), fSession,
                                             QStringLiteral("org.freedesktop.portal.Session"),
                                             QStringLiteral("Close")));
}

void CPortalTalkShortcut::Bind(const QKeySequence& trigger) {
    fTrigger = PortalTrigger(trigger);
    if (!fBus.isConnected()) {
        // Told after the caller has connected to our signals.
        QTimer::singleShot(0, this, &CPortalTalkShortcut::Fail);
        return;
    }
    // The interface answers its version only where the portal offers global shortcuts.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kInterface) << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(fBus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // An error here means no global-shortcut interface. A version of any value goes on
                // to make a session.
                if (call->isError()) {
                    Fail();
                    return;
                }
                CreateSession();
            });
}

QString CPortalTalkShortcut::RequestPath(const QString& token) const {
    // The portal answers on a path built from our unique bus name, with its leading ':' dropped
    // and '.' turned into '_'; for example, ":1.42" gives ".../request/1_42/" followed by the
    // token. Knowing the path ahead lets Response be subscribed before the request is sent.
    QString sender = fBus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool CPortalTalkShortcut::ListenToResponse(const QString& token, const char* slot) {
    // False when the bus refuses the subscription; callers fail then, since the answer could never
    // reach us.
    return fBus.connect(QString::fromLatin1(kService), RequestPath(token), kRequestInterface,
                        QStringLiteral("Response"), this, slot);
}

void CPortalTalkShortcut::CallOrFail(const QDBusMessage& call) {
    // A successful reply only acknowledges the request, and the outcome comes later as a Response
    // signal.
    auto* watcher = new QDBusPendingCallWatcher(fBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                if (reply->isError())
                    Fail();
            });
}

void CPortalTalkShortcut::CreateSession() {
    // The counter gives each request its own token and path. The create token is kept so that its
    // subscription can be dropped once answered.
    const QString token = QStringLiteral("zorvi_talk%1").arg(++fRequests);
    fCreateToken = token;
    if (!ListenToResponse(token, SLOT(OnCreateSessionResponse(uint, QVariantMap)))) {
        Fail();
        return;
    }
    // Activations are taken from the portal's bus name only, and for our session only.
    const QString service = QString::fromLatin1(kService);
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    fBus.connect(service, path, interface, QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    fBus.connect(service, path, interface, QStringLiteral("Deactivated"), this,
                 SLOT(OnDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("zorvi_talk")}};
    CallOrFail(call);
}

void CPortalTalkShortcut::OnCreateSessionResponse(uint response, const QVariantMap& results) {
    fBus.disconnect(QString::fromLatin1(kService), RequestPath(fCreateToken), kRequestInterface,
                    QStringLiteral("Response"), this,
                    SLOT(OnCreateSessionResponse(uint, QVariantMap)));
    fSession = PathText(results.value(QStringLiteral("session_handle")));
    // Response 0 is success. Any other value, or a missing session handle, ends in Fail.
    if (response != 0 || fSession.isEmpty()) {
        Fail();
        return;
    }
    BindShortcut();
}

void CPortalTalkShortcut::BindShortcut() {
    const QString token = QStringLiteral("zorvi_talk%1").arg(++fRequests);
    if (!ListenToResponse(token, SLOT(OnBindResponse(uint, QVariantMap)))) {
        Fail();
        return;
    }
    QVariantMap properties{{QStringLiteral("description"), tr("Talk (push to talk)")}};
    // Without a portal spelling of the key, only the description is offered.
    if (!fTrigger.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), fTrigger);
    const portal_shortcuts_t shortcuts{{QString::fromLatin1(kShortcutId), properties}};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("BindShortcuts"));
    // The arguments are the session, the one-shortcut list, an empty parent-window identifier, and
    // options carrying the request token.
    call.setArguments({QVariant::fromValue(QDBusObjectPath(fSession)),
                       QVariant::fromValue(shortcuts), QString(),
                       QVariantMap{{QStringLiteral("handle_token"), token}}});
    CallOrFail(call);
}

void CPortalTalkShortcut::OnBindResponse(uint response, const QVariantMap& results) {
    // An earlier Fail, such as one from a call error, stands, and a late success is ignored.
    if (fDecided)
        return;
    if (response != 0) {
        Fail();  // the user said no
        return;
    }
    QString trigger;
    const QVariant bound = results.value(QStringLiteral("shortcuts"));
    // The trigger text is what the answer lists for our shortcut id; it stays empty when the
    // answer lists none.
    if (bound.canConvert<QDBusArgument>()) {
        const auto shortcuts = qdbus_cast<portal_shortcuts_t>(bound.value<QDBusArgument>());
        for (const portal_shortcut_t& shortcut : shortcuts)
            if (shortcut.id == QLatin1String(kShortcutId))
                trigger =
                    shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
    fDecided = true;
    fAvailable = true;
    emit AvailabilityKnown(true, trigger);
}

void CPortalTalkShortcut::OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                      const QVariantMap&) {
    // The session and id checks keep out signals meant for other sessions or shortcuts.
    if (fAvailable && session.path() == fSession && id == QLatin1String(kShortcutId))
        emit Pressed();
}

void CPortalTalkShortcut::OnDeactivated(const QDBusObjectPath& session, const QString& id,
                                        qulonglong, const QVariantMap&) {
    if (fAvailable && session.path() == fSession && id == QLatin1String(kShortcutId))
        emit Released();
}

void CPortalTalkShortcut::Fail() {
    // AvailabilityKnown is sent at most once. Any error after a success or an earlier failure is
    // dropped, so availability is never withdrawn.
    if (fDecided)
        return;
    fDecided = true;
    emit AvailabilityKnown(false, {});
}
