/*
 * Posts one notification to the freedesktop notification service over D-Bus and takes it back.
 * Post first removes the previous one, then sends Notify without waiting; the service's number for
 * it arrives in the watcher's callback and is kept in fId. Remove closes by fId once that number
 * is known. While a Notify is still pending it sets fRemoveWhenKnown instead, so the callback
 * closes the notification rather than keeping its number.
 */
#include "app/CDesktopNotification.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 2000;

}  // namespace

CDesktopNotification::CDesktopNotification(QDBusConnection bus) : fBus(std::move(bus)) {}

CDesktopNotification::~CDesktopNotification() {
    Remove();
}

void CDesktopNotification::Post(const QString& summary, const QString& body) {
    Remove();
    if (!fBus.isConnected())
        return;
    // Asking the bus daemon is local and quick; a missing service would otherwise be started
    // or waited for.
    QDBusConnectionInterface* daemon = fBus.interface();
    if (!daemon || !daemon->isServiceRegistered(kService).value())
        return;
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // In the notification specification, urgency 2 is the critical level; category "im" marks an
    // instant message.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    hints.insert(QStringLiteral("category"), QStringLiteral("im"));
    // Notify's arguments in order: application name, replaces-id 0 for a new notification, icon,
    // summary, body, no actions, hints, and an expiry of 0, which the specification takes as never
    // expiring.
    notify << QStringLiteral("Zorvi") << uint(0) << QStringLiteral("zorvi") << summary << body
           << QStringList() << hints << int(0);
    fRemoveWhenKnown = false;
    fPending = new QDBusPendingCallWatcher(fBus.asyncCall(notify, kCallTimeoutMs), this);
    connect(fPending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* watcher) {
                const QDBusPendingReply<uint> reply = *watcher;
                watcher->deleteLater();
                // fPending is cleared only when this watcher is still the one tracked.
                if (watcher == fPending)
                    fPending = nullptr;
                // A failed or timed-out call leaves fId at 0, so a later Remove has nothing to
                // close.
                if (reply.isError())
                    return;
                if (fRemoveWhenKnown) {
                    fRemoveWhenKnown = false;
                    Close(reply.value());
                    return;
                }
                fId = reply.value();
            });
}

void CDesktopNotification::Remove() {
    if (fId != 0) {
        Close(fId);
        fId = 0;
    } else if (fPending) {
        fRemoveWhenKnown = true;  // taken back as soon as its number is known
    }
}

void CDesktopNotification::Close(uint id) {
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                        QStringLiteral("CloseNotification"));
    close << id;
    fBus.asyncCall(close, kCallTimeoutMs);
}
