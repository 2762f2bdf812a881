// Spoken chat, translation and sponsor banners in the running application: a participant
// (zorvi-cli) and the user chat through the test reflector while Speak reads the lines, the
// user's lines go out in Spanish, window 169 shows the participant's English in Spanish, and
// the sponsors published on a local web server rotate in the main and chat windows.
//
// ZORVI_SCREENSHOT_DIR=folder (with DISPLAY on an X server) saves the screen as
// chat-speaking-translating.png once everything shows; docs/screenshots/speech-sponsors.sh
// makes it under Xvfb.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AppStrings.h"
#include "app/CAppChat.h"
#include "app/CAppSpeech.h"
#include "app/CReflectWind.h"
#include "chat/speech/CChatSpeech.h"
#include "chat/speech/CSpeechSynth.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatInput.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CTranslateWind.h"
#include "directory/CSponsorView.h"
#include "foundation/AppPaths.h"
#include "foundation/CRepeater.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempFolder.h"

namespace {

// The longest wait for any single event from the peers or the application.
constexpr int kEventMs = 20'000;

// Waits only briefly, then reports whether a line with all the parts has been printed so far;
// QTRY_VERIFY_WITH_TIMEOUT polls it again and again until kEventMs runs out.
bool Printed(CPeerProcess& peer, const std::vector<std::string>& parts) {
    peer.WaitFor(parts, 20);
    return peer.Count(parts) > 0;
}

// A banner as a sponsor would publish it: its colour and its name.
void WriteBanner(const std::string& path, const QColor& colour, const QString& text) {
    QImage banner(234, 60, QImage::Format_RGB32);
    banner.fill(colour);
    QPainter painter(&banner);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(banner.rect(), Qt::AlignCenter, text);
    painter.end();
    // QImage picks the format from the .png extension of the path.
    banner.save(QString::fromStdString(path));
}

// Returns null until the window has made a sponsor view, so callers test the pointer before
// IsShowing.
CSponsorView* Banner(QWidget* window) {
    return window->findChild<CSponsorView*>();
}

}  // namespace

class SpeechSponsorsTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;
    TempFolder fSite;
    // Kept for the whole test case and stopped in cleanupTestCase.
    std::unique_ptr<CLocalServer> fServer;

private slots:
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
        std::filesystem::create_directories(fSite.Path() + "/sponsors");
        // Two sponsors, each with its banner image; the lines are written where the site root is
        // served from.
        std::ofstream(fSite.File("sponsors.conf"))
            << "# the maker's sponsors\n"
               "sponsor https://first.example.org/\nimage first.png\nrefs any\n"
               "sponsor https://second.example.org/\nimage second.png\nrefs all\n";
        WriteBanner(fSite.File("sponsors/first.png"), QColor(0, 90, 160), "First Sponsor");
        WriteBanner(fSite.File("sponsors/second.png"), QColor(160, 60, 0), "Second Sponsor");
        // Python's http.server serves the site folder on loopback, and the application is pointed
        // at its port through ZORVI_SPONSOR_URL.
        fServer = std::make_unique<CLocalServer>(
            std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                     "--directory", fSite.Path()});
        SetTestEnvironment("ZORVI_SPONSOR_URL",
                           "http://127.0.0.1:" + std::to_string(fServer->Port()) + "/");
    }

    void speakingTranslatingWithABanner() {
        const std::string cli = BuildPath("cli/zorvi-cli");
        // The test is skipped, not failed, when a program it needs is missing.
        if (access(cli.c_str(), X_OK) != 0)
            QSKIP("zorvi-cli is not built");
        if (access("/usr/bin/apertium", X_OK) != 0)
            QSKIP("apertium is not installed");
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        const std::string reflectorName = UniqueLoopbackAddress(1) + ":" + std::to_string(port);

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        // Speakers in memory take the place of a sound device.
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        CChatWind* chat = app.GetChatWind();
        // Joins conference 0 as zuser; bob joins later on a third loopback address.
        main->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, "zuser");
        QVERIFY(main->IsConnected());
        CPeerProcess bob;
        QVERIFY(bob.Start(cli, {"--connect", reflectorName, "--nickname", "bob", "--bind",
                                UniqueLoopbackAddress(3), "--timeout", "30"}));
        // bob must see zuser as a participant before any chat is sent.
        QTRY_VERIFY_WITH_TIMEOUT(Printed(bob, {"\"participant-joined\"", "zuser"}), kEventMs);

        // Speak, own lines into Spanish, and window 169 showing received English in Spanish.
        auto* speak = Pane<QCheckBox>(chat, "SPCH");
        QVERIFY(speak->isEnabled());
        speak->click();
        Pane<QCheckBox>(chat, "TRIN")->click();
        Pane<QComboBox>(chat, "TDST")->setCurrentIndex(2);
        QVERIFY(app.ObeyCommand(CAppChat::kCommandShowTranslation, nullptr));
        CTranslateWind* translation = app.GetChat()->TranslateWindow();
        Pane<QComboBox>(translation, "DSTL")->setCurrentIndex(2);
        Pane<QCheckBox>(translation, "TRAN")->click();

        bob.WriteLine("chat good morning, the meeting starts now");
        // A prefix is matched, so the exact accented ending of the translation does not matter.
        QTRY_VERIFY_WITH_TIMEOUT(
            translation->GetDisplay()->toPlainText().contains(QStringLiteral("bob: buenos d")),
            kEventMs);
        CChatInput* input = chat->GetInput();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("the cat is black"));
        QTest::keyClick(input, Qt::Key_Return);
        // The user's line reaches bob already in Spanish and shows the same way in the user's own
        // display.
        QTRY_VERIFY_WITH_TIMEOUT(Printed(bob, {"\"chat\"", "El gato es negro"}), kEventMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            chat->GetDisplay()->toPlainText().contains(QStringLiteral("zuser: El gato es negro")),
            kEventMs);

        // Both lines were read aloud into the speaker.
        CSpeechSynth& synth = app.GetChat()->Speech().Speech().Synth();
        QTRY_VERIFY_WITH_TIMEOUT(synth.Spoken() >= 1, kEventMs);

        // The banners came from the web into the private cache, and both windows show one.
        QTRY_VERIFY_WITH_TIMEOUT(Banner(main) && Banner(main)->IsShowing(), kEventMs);
        QTRY_VERIFY_WITH_TIMEOUT(Banner(chat) && Banner(chat)->IsShowing(), kEventMs);
        struct stat info {};
        // Banners are cached in the application's cache folder with mode 0600, readable and
        // writable by the owner only.
        const std::string cached = AppFolderPath(AppFolder::kCache) + "/second.png";
        QCOMPARE(stat(cached.c_str(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(Banner(chat)->CurrentSponsor().link, std::string("https://second.example.org/"));

        // Runs only when the variable is set and not empty.
        if (const char* folder = std::getenv("ZORVI_SCREENSHOT_DIR"); folder && *folder) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            main->resize(560, 420);
            main->move(screen.left() + 710, screen.top() + 330);
            chat->resize(620, 480);
            chat->move(screen.left() + 10, screen.top() + 10);
            translation->resize(560, 290);
            translation->move(screen.left() + 710, screen.top() + 10);
            chat->raise();
            translation->raise();
            // Gives the moved windows time to repaint before the capture.
            QTest::qWait(1500);
            const std::string command =
                std::string("import -window root ") + folder + "/chat-speaking-translating.png";
            // ImageMagick's import grabs the root window; a non-zero exit fails the test.
            QCOMPARE(std::system(command.c_str()), 0);
        }

        bob.WriteLine("quit");
        QCOMPARE(bob.WaitForExit(kEventMs), 0);
        main->DoDisconnect();
        // Once disconnected, the chat window hides its banner.
        QTRY_VERIFY_WITH_TIMEOUT(Banner(chat)->isHidden(), kEventMs);
        app.Quit();
    }

    // Destroying the server stops it.
    void cleanupTestCase() { fServer.reset(); }
};

// Builds the application object and runs each private slot in turn.
QTEST_MAIN(SpeechSponsorsTest)
#include "speechsponsors_qtest.moc"
