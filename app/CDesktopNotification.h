#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// One notification of the desktop's notification service (org.freedesktop.Notifications over
// the session bus), posted and taken back. Without a session bus or without a service it does
// nothing, and it never waits on the bus: the service's answer arrives with the event loop.
// Main thread only.
class CDesktopNotification : public QObject {
    Q_OBJECT

public:
    explicit CDesktopNotification(QDBusConnection bus = QDBusConnection::sessionBus());
    ~CDesktopNotification() override;

    // Replaces the notification showing, if any.
    void Post(const QString& summary, const QString& body);
    void Remove();
    // The service's number for the notification showing, 0 when none (or not yet known).
    uint GetId() const { return fId; }

private:
    void Close(uint id);

    QDBusConnection fBus;
    uint fId = 0;
    QDBusPendingCallWatcher* fPending = nullptr;
    bool fRemoveWhenKnown = false;
};
