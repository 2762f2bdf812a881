/*
 * Drives ViewChatLog with a chooser and an opener supplied by the test. The chooser must start in
 * the logs folder under the temporary home, and the chosen path must reach the opener together
 * with the given viewer application. An empty choice must open nothing.
 */
#include <QtTest>

#include "chat/dialogs/ChatLogViewer.h"
#include "tests/support/TempHome.h"

class ChatLogViewerTest : public QObject {
    Q_OBJECT

private slots:
    // Resets the chooser after each test so a later test doesn't inherit this one's callback.
    void cleanup() { SetChatLogChooser({}); }

    void theChosenLogOpensInTheViewer() {
        TempHome home;
        std::string startedIn;
        SetChatLogChooser([&](QWidget*, const std::string& folder) {
            startedIn = folder;
            return folder + "/Main Street";
        });
        std::vector<std::pair<std::string, std::string>> opened;
        const ChatLogOpener opener = [&](const char* application, const char* document) {
            // A null application becomes the empty string, so the later check on an empty viewer
            // accepts either.
            opened.emplace_back(application ? application : "", document);
            return 0;
        };
        ViewChatLog("/usr/bin/less", opener);
        QCOMPARE(startedIn, home.Root() + "/state/zorvi/logs");
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0].first, std::string("/usr/bin/less"));
        QCOMPARE(opened[0].second, startedIn + "/Main Street");

        // No viewer chosen: the opener gets the empty name (the desktop's default).
        ViewChatLog("", opener);
        QCOMPARE(opened.size(), std::size_t(2));
        QCOMPARE(opened[1].first, std::string());

        // An empty path from the chooser counts as a cancel.
        SetChatLogChooser([](QWidget*, const std::string&) { return std::string(); });
        ViewChatLog("/usr/bin/less", opener);
        QCOMPARE(opened.size(), std::size_t(2));  // cancelled: nothing opens
    }
};

QTEST_MAIN(ChatLogViewerTest)
#include "chatlogviewer_qtest.moc"
