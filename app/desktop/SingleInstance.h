#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>

// One zorvi per settings folder. The first start holds a lock file in the folder and answers
// on the session bus under a name made from the folder; a later start on the same folder
// hands that one its link (or nothing: "come to the front") and ends instead of running
// twice on the same files. With no session bus the lock alone still keeps the second start
// out, and it says so. Main thread only.
class CSingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.zorvi.Zorvi")

public:
    enum class EClaim {
        kFirst,           // the lock is ours (or could not be had at all): run, and Serve
        kHandedOver,      // the running program took what this start was given
        kRefused,         // the running program refused the link; the message says why
        kAlreadyRunning,  // another program holds the lock and could not be reached
    };

    // The running program's answer to a later start: "" when it takes `link` ("" for none)
    // with `nickname` ("" for its own), else why not, for the user.
    using Opener = std::function<QString(const QString& link, const QString& nickname)>;

    // `folder`: the settings folder, which exists; the lock file goes into it.
    explicit CSingleInstance(const QString& folder);
    ~CSingleInstance() override;

    // Takes the lock, or hands `link` and `nickname` to the program that holds it, waiting
    // at most `waitMs` for it to answer while it starts. `message` says what happened, for
    // the user (for kFirst only when the lock could not be had at all).
    EClaim Claim(const QString& link, const QString& nickname, QString* message,
                 int waitMs = 10'000);
    // After kFirst: answers later starts through `open`. False, with `message` saying what
    // that means for the user, when there is no session bus or the name could not be had.
    bool Serve(Opener open, QString* message);
    // Later starts are no longer answered (quitting); they wait for the lock instead.
    void StopServing();

    // The session bus name for a settings folder.
    static QString ServiceName(const QString& folder);

public Q_SLOTS:
    // The bus method a later start calls: the Opener's answer.
    Q_SCRIPTABLE QString Open(const QString& link, const QString& nickname);

private:
    QString fFolder;
    QLockFile fLock;
    Opener fOpen;
    bool fServing = false;
};
