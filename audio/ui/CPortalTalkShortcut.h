#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "audio/ui/ITalkShortcut.h"

// One shortcut as the portal's calls and answers carry it: its id and its properties
// ("description", "preferred_trigger", "trigger_description").
struct portal_shortcut_t {
    QString id;
    QVariantMap properties;
};
using portal_shortcuts_t = QList<portal_shortcut_t>;
Q_DECLARE_METATYPE(portal_shortcut_t)
Q_DECLARE_METATYPE(portal_shortcuts_t)
QDBusArgument& operator<<(QDBusArgument& argument, const portal_shortcut_t& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, portal_shortcut_t& shortcut);
// Makes the record known to the bus layer; once per process is enough, more is harmless.
void RegisterPortalShortcutTypes();

// The talk key through the desktop portal's global shortcuts over the session bus: a session
// is made, one "push-to-talk" shortcut bound with the preferred trigger, and its activations
// become presses and releases. Without a session bus, the portal or its shortcut interface, it
// says so once and does nothing else. Signals are taken only from the portal's own bus name.
// Main thread only.
class CPortalTalkShortcut : public ITalkShortcut {
    Q_OBJECT

public:
    static constexpr const char* kShortcutId = "push-to-talk";

    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

    // `bus` is the session bus, or a connection that is not connected when there is none.
    explicit CPortalTalkShortcut(QDBusConnection bus, QObject* parent = nullptr);
    // The user's session bus where one is set up, without starting one.
    static QDBusConnection SessionBus();
    ~CPortalTalkShortcut() override;

    void Bind(const QKeySequence& trigger) override;

    // A key sequence in the portal's trigger syntax ("CTRL+SHIFT+t", "F8"); empty when there
    // is no key.
    static QString PortalTrigger(const QKeySequence& sequence);

private slots:
    void OnCreateSessionResponse(uint response, const QVariantMap& results);
    void OnBindResponse(uint response, const QVariantMap& results);
    void OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    void OnDeactivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                       const QVariantMap& options);

private:
    void CreateSession();
    void BindShortcut();
    // The path the portal answers a request with `token` on, listened to before asking.
    QString RequestPath(const QString& token) const;
    bool ListenToResponse(const QString& token, const char* slot);
    void Fail();
    // Sends a request whose answer comes as a Response signal; a refused call fails at once.
    void CallOrFail(const QDBusMessage& call);

    QDBusConnection fBus;
    QString fTrigger;
    QString fSession;  // the portal's session object, once made
    QString fCreateToken;
    bool fDecided = false;  // AvailabilityKnown was sent
    bool fAvailable = false;
    int fRequests = 0;
};
