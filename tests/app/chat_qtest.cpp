// Chat through the application and the test reflector: a line typed in the chat input
// reaches a headless participant (zorvi-cli), its public and private lines appear in the
// chat display in the line format, a filtered sender's chat is dropped, and the chat log
// holds the lines.
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/AppStrings.h"
#include "app/CAppAudio.h"
#include "app/CAppChat.h"
#include "app/CAppearanceApp.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "audio/CMemoryAudioBackend.h"
#include "chat/core/CChatFilter.h"
#include "chat/core/CChatLog.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatInput.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CTranslateWind.h"
#include "foundation/CRepeater.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempHome.h"

namespace {

// Time budget for every network-driven wait in this file: the reflector start, the participant's
// output, the QTRY timeouts and the participant's exit.
constexpr int kEventMs = 15'000;
// The display starts private lines with this bullet, so the checks below look for it right before
// the private sender's name.
const QString kBullet = QString(QChar(0x2022));

// True once the participant printed a line holding every part (keeps the loop turning).
bool Printed(CPeerProcess& peer, const std::vector<std::string>& parts) {
    // A short WaitFor reads more of the participant's output on each poll while QTRY keeps the
    // event loop turning; the answer comes from Count, not from what WaitFor returned.
    peer.WaitFor(parts, 20);
    return peer.Count(parts) > 0;
}

// Reads the whole file into one string; a file that cannot be opened gives an empty string, so the
// log checks below fail instead of crashing.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

// Each test spawns its own reflector and its own headless participant, and runs the application
// in-process against them.
class ChatTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;  // as main() loads it

private slots:
    // Runs once before the tests. It installs the strings, loads the preferences, then turns on
    // chat logging in the block that each TestApp is built from.
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
        preferences_t prefs = fPreferences.Values();
        // Without logging, no chat log would be written, and the file read at the end of the first
        // test would have nothing to check.
        prefs.logChat = 1;
        fPreferences.SetValues(prefs);
    }

    void chatCrossesTheReflectorBothWaysAndIsLogged() {
        const std::string cli = BuildPath("cli/zorvi-cli");
        // access with X_OK checks that the participant binary exists and can be run; the test is
        // skipped rather than failed when it cannot.
        if (access(cli.c_str(), X_OK) != 0)
            QSKIP("zorvi-cli is not built");
        CPeerProcess reflector;
        // Gives the reflector's port; a value of zero or less means it did not start, which the
        // next check catches.
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        // The same "address:port" text is bob's --connect target, the name inside the log's
        // connect and disconnect lines, and the source of the log file name.
        const std::string reflectorName = UniqueLoopbackAddress(1) + ":" + std::to_string(port);

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        CChatWind* chat = app.GetChatWind();
        QVERIFY(chat && chat->isVisible());
        CChatDisplay* display = chat->GetDisplay();
        CChatInput* input = chat->GetInput();
        // Conference 0 and nickname zuser; the log's connect and disconnect lines are expected to
        // end with this 0.
        main->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, "zuser");
        QVERIFY(main->IsConnected());

        CPeerProcess bob;
        // bob binds to a different loopback address than the one the reflector listens on.
        QVERIFY(bob.Start(cli, {"--connect", reflectorName, "--nickname", "bob", "--bind",
                                UniqueLoopbackAddress(3), "--timeout", "20"}));
        // PMEN is the pop-up of chat targets; bob showing there proves the application saw him
        // arrive.
        auto* targets = Pane<QComboBox>(chat, "PMEN");
        QTRY_VERIFY_WITH_TIMEOUT(targets->findText(QStringLiteral("bob")) >= 0, kEventMs);
        // Presence is confirmed in both directions before anything is typed, so no line is sent
        // before bob can receive it.
        QTRY_VERIFY_WITH_TIMEOUT(Printed(bob, {"\"participant-joined\"", "zuser"}), kEventMs);

        // Typed in the input: public, then private by completing the name at the start.
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("hello from zorvi"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(Printed(bob, {"\"chat\"", "\"sender\":\"zuser\"",
                                               "\"private\":false", "hello from zorvi"}),
                                 kEventMs);
        QTest::keyClicks(input, QStringLiteral("bo"));
        // Tab completes "bo" to bob's name and adds ">>", the prefix that makes the line private
        // to bob.
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->toPlainText(), QStringLiteral("bob>>"));
        QTest::keyClicks(input, QStringLiteral("just for you"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(Printed(bob, {"\"chat\"", "\"sender\":\"zuser\"",
                                               "\"private\":true", "\"text\":\"just for you\""}),
                                 kEventMs);
        // After sending, the input must be empty again.
        QVERIFY(input->toPlainText().isEmpty());

        // From the participant: public and private.
        bob.WriteLine("chat hi everyone");
        bob.WriteLine("private zuser psst");
        // Waits for the private line, written last, then checks the others in a single snapshot;
        // the leading newline makes sure each public line starts its own line.
        QTRY_VERIFY_WITH_TIMEOUT(display->toPlainText().contains(kBullet + " bob: psst"), kEventMs);
        const QString shown = display->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("\nbob: hi everyone")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("\nzuser: hello from zorvi")), qPrintable(shown));
        QVERIFY2(shown.contains(kBullet + QStringLiteral(" zuser(to bob): just for you")),
                 qPrintable(shown));

        // Filtered, the participant's chat is dropped; the next line after the filter is
        // lifted shows that the dropped one had arrived.
        unsigned char bobName[] = "\003bob";
        // bobName starts with a length byte (3, for "bob"). The same command toggles, so the first
        // call filters bob and the second call lifts the filter.
        QVERIFY(app.ObeyCommand(CAppChat::kCommandToggleFilter, bobName));
        QVERIFY(app.GetChat()->Filter().IsFiltered("bob"));
        bob.WriteLine("chat you cannot read this");
        // A fixed wait is used because nothing observable signals that a line was dropped.
        QTest::qWait(1500);  // time for it to arrive and be dropped
        QVERIFY(app.ObeyCommand(CAppChat::kCommandToggleFilter, bobName));
        bob.WriteLine("chat readable again");
        QTRY_VERIFY_WITH_TIMEOUT(display->toPlainText().contains(QStringLiteral("readable again")),
                                 kEventMs);
        // "readable again" came after the dropped line, so its arrival shows the dropped line had
        // its chance to be displayed.
        QVERIFY(!display->toPlainText().contains(QStringLiteral("cannot read")));

        bob.WriteLine("quit");
        QCOMPARE(bob.WaitForExit(kEventMs), 0);
        main->DoDisconnect();
        // The disconnect line is awaited so that it has reached the log before Quit.
        QTRY_VERIFY_WITH_TIMEOUT(
            display->toPlainText().contains(QStringLiteral("<<Disconnected from")), kEventMs);
        app.Quit();

        const std::string log =
            ReadFile(CChatLog::LogFolder() + "/" + CChatLog::SafeFileName(reflectorName));
        // In the log, private lines carry a "<private>" marker where the display shows a bullet.
        for (const std::string& expected :
             {"<<Connected to " + reflectorName + " : 0 ", std::string(">> bob arrived"),
              std::string(" zuser: hello from zorvi\n"),
              std::string(" <private>zuser(to bob): just for you\n"),
              std::string(" bob: hi everyone\n"), std::string(" <private>bob: psst\n"),
              std::string(" bob: readable again\n"),
              "<<Disconnected from " + reflectorName + " : 0 "}) {
            QVERIFY2(log.find(expected) != std::string::npos,
                     qPrintable(QString::fromStdString(expected + "\n---\n" + log)));
        }
        QVERIFY(log.find("cannot read") == std::string::npos);
    }

    // Input translation on: the participant receives the Spanish line; window 169 shows the
    // participant's English line in Spanish.
    void chatIsTranslatedBothWays() {
        const std::string cli = BuildPath("cli/zorvi-cli");
        if (access(cli.c_str(), X_OK) != 0)
            QSKIP("zorvi-cli is not built");
        // Translation runs through apertium at this fixed path; without it the test is skipped.
        if (access("/usr/bin/apertium", X_OK) != 0)
            QSKIP("apertium is not installed");
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        const std::string reflectorName = UniqueLoopbackAddress(1) + ":" + std::to_string(port);

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        CChatWind* chat = app.GetChatWind();
        main->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, "zuser");
        QVERIFY(main->IsConnected());
        CPeerProcess bob;
        QVERIFY(bob.Start(cli, {"--connect", reflectorName, "--nickname", "bob", "--bind",
                                UniqueLoopbackAddress(3), "--timeout", "20"}));
        QTRY_VERIFY_WITH_TIMEOUT(Printed(bob, {"\"participant-joined\"", "zuser"}), kEventMs);

        // TRIN turns on translation of typed lines, using the source and target pop-ups set next.
        Pane<QCheckBox>(chat, "TRIN")->click();
        Pane<QComboBox>(chat, "TSRC")->setCurrentIndex(0);  // English
        Pane<QComboBox>(chat, "TDST")->setCurrentIndex(2);  // Spanish
        QVERIFY(app.ObeyCommand(CAppChat::kCommandShowTranslation, nullptr));
        CTranslateWind* translation = app.GetChat()->TranslateWindow();
        QVERIFY(translation->isVisible());
        // The translation window has its own language pop-ups and its own TRAN switch for incoming
        // lines.
        Pane<QComboBox>(translation, "SRCL")->setCurrentIndex(0);
        Pane<QComboBox>(translation, "DSTL")->setCurrentIndex(2);
        Pane<QCheckBox>(translation, "TRAN")->click();

        CChatInput* input = chat->GetInput();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("the cat is black"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            Printed(bob, {"\"chat\"", "\"sender\":\"zuser\"", "El gato es negro"}), kEventMs);
        // Only the translated text is sent; the original never reaches bob.
        QCOMPARE(bob.Count({"the cat is black"}), 0);

        bob.WriteLine("chat the dog is white");
        QTRY_VERIFY_WITH_TIMEOUT(translation->GetDisplay()->toPlainText().contains(
                                     QStringLiteral("bob: El perro es blanco")),
                                 kEventMs);
        // The chat window keeps the original line, while the translation window shows it
        // translated.
        QVERIFY(chat->GetDisplay()->toPlainText().contains(QStringLiteral("the dog is white")));

        bob.WriteLine("quit");
        QCOMPARE(bob.WaitForExit(kEventMs), 0);
        main->DoDisconnect();
        app.Quit();
    }
};

QTEST_MAIN(ChatTest)
#include "chat_qtest.moc"
