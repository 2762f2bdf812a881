#include <QtTest>

#include "app/prefs/CPrefWind.h"
#include "chat/dialogs/ChatLogViewer.h"
#include "tests/support/TempHome.h"

class ChatLogViewerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        SetChatLogChooser({});
        SetChatLogOpener({});
    }

    void theChosenLogOpensInTheViewer() {
        TempHome home;
        CPrefWind::SetDefaultValues();
        std::string startedIn;
        SetChatLogChooser([&](QWidget*, const std::string& folder) {
            startedIn = folder;
            return folder + "/Main Street";
        });
        std::vector<std::pair<std::string, std::string>> opened;
        SetChatLogOpener([&](const char* application, const char* document) {
            opened.emplace_back(application ? application : "", document);
            return 0;
        });
        ViewChatLog();
        QCOMPARE(startedIn, home.Root() + "/state/zorvi/logs");
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0].first, std::string(CPrefWind::GetLogViewer()));
        QCOMPARE(opened[0].second, startedIn + "/Main Street");

        SetChatLogChooser([](QWidget*, const std::string&) { return std::string(); });
        ViewChatLog();
        QCOMPARE(opened.size(), std::size_t(1));  // cancelled: nothing opens
    }
};

QTEST_MAIN(ChatLogViewerTest)
#include "chatlogviewer_qtest.moc"
