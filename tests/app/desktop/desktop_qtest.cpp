/*
 * Checks the desktop helpers open_url, open_app_fs, HideProcess and MakeMeTheFrontProcess through
 * Qt Test. initTestCase routes every URL scheme a test might produce to one UrlCatcher, so an
 * accepted URL is recorded in fOpened and nothing is launched. init empties that list before each
 * test, so counts are per test. Documents and the viewer script are written into one QTemporaryDir
 * that lasts as long as the test object.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "app/desktop/Desktop.h"

// Stands in for the browser and the file opener, so the tests launch nothing real.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Each URL handed to the desktop since the last init, in arrival order; the tests compare its
    // size against 0 or 1.
    QList<QUrl> fOpened;

public slots:
    // setUrlHandler names this slot as a string, so it must stay a slot taking one const QUrl&;
    // renaming it breaks the routing without a compile error.
    void Open(const QUrl& url) { fOpened.append(url); }
};

class DesktopTest : public QObject {
    Q_OBJECT

private:
    UrlCatcher fCatcher;
    // Removed together with its contents when the test object is destroyed; both file tests write
    // into it.
    QTemporaryDir fFolder;

private slots:
    void initTestCase() {
        // The handlers are registered once for the whole run. javascript and ftp are caught as
        // well, so a wrongly accepted URL is counted instead of being opened.
        for (const char* scheme : {"http", "https", "file", "mailto", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &fCatcher, "Open");
    }
    void init() { fCatcher.fOpened.clear(); }

    void opensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("url");
        // 0 means the URL was accepted and passed to the desktop once; -1 means it was refused and
        // nothing was opened.
        QTest::addColumn<int>("result");
        QTest::newRow("http") << "http://example.org/faq" << 0;
        // An upper-case scheme is still accepted.
        QTest::newRow("https") << "HTTPS://example.org/a?b=c" << 0;
        QTest::newRow("file") << "file:///etc/passwd" << -1;
        QTest::newRow("mailto") << "mailto:someone@example.org" << -1;
        QTest::newRow("script") << "javascript:alert(1)" << -1;
        QTest::newRow("ftp") << "ftp://example.org/" << -1;
        // A web scheme without a host is refused.
        QTest::newRow("no host") << "http:///path" << -1;
        QTest::newRow("shell text") << "http://example.org/`reboot` ; rm -rf ~" << -1;
        QTest::newRow("words") << "not a url" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void opensOnlyWebAddresses() {
        QFETCH(QString, url);
        QFETCH(int, result);
        // The C-style function takes a char*. The empty row becomes an empty string, not a null
        // one, so null gets its own test.
        QByteArray bytes = url.toLatin1();
        QCOMPARE(open_url(bytes.constData()), result);
        QCOMPARE(fCatcher.fOpened.size(), result == 0 ? 1 : 0);
    }

    void nullUrlIsRefused() { QCOMPARE(open_url(nullptr), -1); }

    void documentGoesToTheChosenProgramAsOneArgument() {
        QString output = fFolder.filePath(QStringLiteral("received.txt"));
        QString program = fFolder.filePath(QStringLiteral("viewer.sh"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its argument count and its first argument to output. A document name
        // that was split or reinterpreted would show up as a count other than 1 or as altered
        // text.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n")
                         .arg(output)
                         .toUtf8());
        script.close();
        // Without the owner execute bit the program would be refused, as the not-executable case
        // further down expects.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The document name holds a semicolon, spaces and $( ), and it must reach the viewer
        // unchanged.
        QString document = fFolder.filePath(QStringLiteral("chat log; $(id).txt"));
        QFile(document).open(QIODevice::WriteOnly);
        QCOMPARE(open_app_fs(program.toUtf8().constData(), document.toUtf8().constData()), 0);
        // The viewer runs apart from the test, so the output file is polled for up to 10 s instead
        // of being read at once.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(output).size() > 0, 10000);
        QFile received(output);
        QVERIFY(received.open(QIODevice::ReadOnly));
        // The expected output is 1| followed by the full path: exactly one argument, with its text
        // intact.
        QCOMPARE(QString::fromUtf8(received.readAll()), QStringLiteral("1|") + document);
    }

    void missingPiecesFailAndEmptyApplicationUsesTheDesktop() {
        QString document = fFolder.filePath(QStringLiteral("log.txt"));
        QFile(document).open(QIODevice::WriteOnly);
        QByteArray path = document.toUtf8();
        // A missing document, a missing program and a program that is not executable each return
        // -1, and the desktop is never reached.
        QCOMPARE(open_app_fs("/bin/sh", "/nonexistent/log.txt"), -1);
        QCOMPARE(open_app_fs("/nonexistent/viewer", path.constData()), -1);
        QCOMPARE(open_app_fs(path.constData(), path.constData()), -1);  // not executable
        QCOMPARE(fCatcher.fOpened.size(), 0);
        // An empty application name sends the document to the desktop as a file URL instead.
        QCOMPARE(open_app_fs("", path.constData()), 0);
        QCOMPARE(fCatcher.fOpened.size(), 1);
        QCOMPARE(fCatcher.fOpened.first(), QUrl::fromLocalFile(document));
    }

    void hidingMinimisesAndFrontRestores() {
        QWidget first, second;
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        HideProcess();
        // Both windows must end up minimised, not only the one waited for.
        QTRY_VERIFY(first.isMinimized() && second.isMinimized());
        MakeMeTheFrontProcess();
        QTRY_VERIFY(!first.isMinimized() && !second.isMinimized());
        // Restored windows must be visible again, not merely no longer minimised.
        QVERIFY(first.isVisible());
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_qtest.moc"
