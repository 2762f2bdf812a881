#pragma once

// Under a display (the scripts in docs/screenshots/), the screen as it is now, into the file
// that the environment variable `variable` names; nothing when it is not set.
#include <QProcess>
#include <QTest>

inline void ShootScreen(const char* variable) {
    const QByteArray file = qgetenv(variable);
    if (file.isEmpty())
        return;
    QTest::qWait(700);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QString::fromLocal8Bit(file)});
}
