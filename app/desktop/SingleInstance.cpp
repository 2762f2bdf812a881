/*
 * Keeps one running copy per settings folder and lets a later start hand its link and nickname to
 * it. A lock file in the folder decides which start is first. A start that loses calls Open on the
 * first copy over the session bus, under a name derived from the folder, and retries until its
 * wait runs out. The first copy calls Serve to export its scriptable slots and take that name, and
 * Open passes each call to the stored opener, whose returned text, when not empty, refuses the
 * hand-over. StopServing, also run on destruction, gives back the name and the object.
 */
#include "app/desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace {

const QString kObjectPath = QStringLiteral("/io/github/zorvi/Zorvi");
const QString kInterface = QStringLiteral("io.github.zorvi.Zorvi");
constexpr int kRetryMs = 100;

QString RunningText(const QString& folder, qint64 pid) {
    return QStringLiteral("Zorvi already runs with the settings in %1 (process %2)")
        .arg(QDir::toNativeSeparators(folder))
        .arg(pid);
}

}  // namespace

CSingleInstance::CSingleInstance(const QString& folder)
    : fFolder(folder), fLock(folder + QStringLiteral("/zorvi.lock")) {
    // Held for as long as the program runs: only a dead holder makes the lock stale.
    fLock.setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance() {
    StopServing();
}

// The name is the interface plus the first 16 hex digits of the folder's SHA-1, taken from the
// canonical path. Two starts naming one existing folder by different paths therefore agree. A
// folder that does not exist falls back to its text as given.
QString CSingleInstance::ServiceName(const QString& folder) {
    const QString canonical = QDir(folder).canonicalPath();
    const QByteArray digest = QCryptographicHash::hash(
        (canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha1);
    return kInterface + QStringLiteral(".Settings_") + QString::fromLatin1(digest.toHex().left(16));
}

CSingleInstance::EClaim CSingleInstance::Claim(const QString& link, const QString& nickname,
                                               QString* message, int waitMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // tryLock(0) does not wait, so the pacing comes from this loop alone.
        if (fLock.tryLock(0))
            return EClaim::kFirst;
        // A lock that fails for any reason other than being held lets this start run anyway, with
        // a warning in message.
        if (fLock.error() != QLockFile::LockFailedError) {
            *message = QStringLiteral(
                           "the lock file in %1 could not be made, so nothing keeps a second "
                           "Zorvi off the same settings")
                           .arg(QDir::toNativeSeparators(fFolder));
            return EClaim::kFirst;
        }
        qint64 pid = 0;
        QString hostName, application;
        // The holder's process id is used only in the messages.
        fLock.getLockInfo(&pid, &hostName, &application);

        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            *message =
                RunningText(fFolder, pid) +
                QStringLiteral(
                    ". There is no session bus to hand it %1, so this start ends: "
                    "switch to its window.")
                    .arg(link.isEmpty() ? QStringLiteral("anything") : QStringLiteral("the link"));
            return EClaim::kAlreadyRunning;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(ServiceName(fFolder), kObjectPath,
                                                           kInterface, QStringLiteral("Open"));
        call << link << nickname;
        // Each call waits for whatever is left of waitMs, but at least 100 ms. For example, with
        // 30 ms left it still waits 100.
        const int left = int(std::max<qint64>(waitMs - clock.elapsed(), kRetryMs));
        const QDBusMessage reply = bus.call(call, QDBus::Block, left);
        // In a reply, a non-empty first argument is the running copy's refusal text, and an empty
        // one means it took the request.
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const QString refusal = reply.arguments().value(0).toString();
            if (!refusal.isEmpty()) {
                *message = refusal;
                return EClaim::kRefused;
            }
            *message = RunningText(fFolder, pid) +
                       (link.isEmpty() ? QStringLiteral(": it was brought to the front.")
                                       : QStringLiteral(": it was handed %1.").arg(link));
            return EClaim::kHandedOver;
        }
        // Not on the bus yet (it is starting), or gone meanwhile (the lock is free then).
        if (clock.elapsed() >= waitMs) {
            *message = RunningText(fFolder, pid) +
                       QStringLiteral(
                           " but does not answer on the session bus (%1), so this "
                           "start ends: switch to its window.")
                           .arg(reply.errorMessage());
            return EClaim::kAlreadyRunning;
        }
        // Between tries, the loop sleeps 100 ms and blocks the calling thread.
        QThread::msleep(kRetryMs);
    }
}

bool CSingleInstance::Serve(Opener open, QString* message) {
    // The opener is stored before registering, so a call that arrives as soon as the name is taken
    // finds it set.
    fOpen = std::move(open);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *message = QStringLiteral(
            "no session bus: a second start cannot hand this one its link, and only says "
            "that Zorvi already runs");
        return false;
    }
    // The object is exported before the name is asked for. If either step fails, the object is
    // unregistered again, so nothing stays half registered.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(ServiceName(fFolder))) {
        *message = QStringLiteral(
                       "the session bus refused our name (%1): a second start "
                       "cannot hand this one its link")
                       .arg(bus.lastError().message());
        bus.unregisterObject(kObjectPath);
        return false;
    }
    // Only a full success sets fServing, which StopServing checks, so a failed Serve leaves
    // nothing to undo.
    fServing = true;
    return true;
}

void CSingleInstance::StopServing() {
    if (!fServing)
        return;
    fServing = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Undoes Serve: first the name, then the object.
    bus.unregisterService(ServiceName(fFolder));
    bus.unregisterObject(kObjectPath);
}

QString CSingleInstance::Open(const QString& link, const QString& nickname) {
    // An empty return tells Claim in the other start that the request was taken. Any other text is
    // shown there as the refusal.
    return fOpen(link, nickname);
}
