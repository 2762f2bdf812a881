// Participants' video in the application, against the test reflector and zorvi-cli senders:
// windows open for watched senders and draw their pictures, closing one stops that sender's
// video at the reflector and reopening brings it back, Show/Hide All and menu 133 command
// them, and a client whose own video is the placeholder asks nobody and says why.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cmath>
#include <functional>

#include "app/AppStrings.h"
#include "app/CAppConference.h"
#include "app/CAppearanceApp.h"
#include "app/CReflectWind.h"
#include "foundation/CRepeater.h"
#include "framework/CMenuCommands.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "participants/ui/CClientListView.h"
#include "participants/ui/CClientListWind.h"
#include "participants/ui/CParticipantMenus.h"
#include "tests/app/AppTestSupport.h"
#include "tests/cli/VideoCompare.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempFolder.h"
#include "video/CGWorld.h"
#include "video/PictureFile.h"
#include "video/ui/CVidPane.h"
#include "video/ui/CVideoWindows.h"

namespace {

constexpr int kEventMs = 20'000;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kVideoSize320 = 5;  // the video-size preference's 320 × 240
// Frames decoded before the pixels are compared: every sender codes a whole picture at
// least every 30 frames, so a receiver that came in mid-stream has a whole one by then.
constexpr uint32_t kFramesBeforeCompare = 35;
// Announcements go out every 3 seconds: a changed viewing wish reaches the sender with our
// next record, and its next frame then stays home.
constexpr int kTwoAnnouncementsMs = 6'000;

// Peak signal-to-noise ratio of the window's pixels against the picture sent, in dB.
double Psnr(const CGWorld& sent, const QImage& shown) {
    double squares = 0;
    for (int y = 0; y < sent.Height(); ++y) {
        for (int x = 0; x < sent.Width(); ++x) {
            const uint32_t p = sent.Row(y)[x];
            const QRgb q = shown.pixel(x, y);
            const int deltas[] = {int((p >> 16) & 0xFF) - qRed(q), int((p >> 8) & 0xFF) - qGreen(q),
                                  int(p & 0xFF) - qBlue(q)};
            for (int d : deltas)
                squares += double(d) * d;
        }
    }
    const double mean = squares / (3.0 * sent.Width() * sent.Height());
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

CClient* Participant(CAppearanceApp& app, const std::string& name) {
    CConnection* session = app.GetConference().Core().Session();
    return session ? session->Roster().FindByName(name) : nullptr;
}

CClientWind* WindowOf(CAppearanceApp& app, const std::string& name) {
    CClient* client = Participant(app, name);
    return client ? app.GetVideoWindows()->WindowOf(*client) : nullptr;
}

uint32_t Decoded(CAppearanceApp& app, const std::string& name) {
    CClient* client = Participant(app, name);
    return client ? client->Video().Video().GetCounters().decodedFrames : 0;
}

// Runs the application's loop until `done` answers true (false after `ms`), reading the
// reflector's report of every datagram on the way so it never waits on a full pipe.
bool WaitUntil(CPeerProcess& reflector, const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string line;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (reflector.ReadLine(line, 1)) {
        }
        reflector.ClearLines();
    }
    return true;
}

// Video datagrams the reflector heard from `address` over `ms`, the application's loop
// running all the while.
int VideoDatagramsFrom(CPeerProcess& reflector, const std::string& address, int ms) {
    const std::string from = "\"address\": \"" + address + "\"";
    int count = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (reflector.ReadLine(line, 1)) {
            if (line.find("\"datagram\"") != std::string::npos &&
                line.find("\"type\": 200,") != std::string::npos &&
                line.find(from) != std::string::npos)
                ++count;
        }
    }
    reflector.ClearLines();
    return count;
}

struct sender_t {
    const char* name;
    const char* codec;
    const char* fps;
    int host;
    const char* shownCodec;
};

// H.264 receivers need the parameter block on the first frame they decode; at 5 frames per
// second every frame carries it.
const sender_t kSenders[] = {
    {"alice", "mjpeg", "15", 3, "Motion JPEG"},
    {"bob", "h263", "15", 4, "H.263"},
    {"carol", "h264", "5", 5, "H.264"},
};

}  // namespace

class VideoAppTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;

    std::unique_ptr<CPeerProcess> Sender(int port, const sender_t& sender,
                                         const std::string& picture) {
        return StartCliClient(
            port, sender.name, sender.host,
            {"--send-kbps", "4000", "--recv-kbps", "4000", "--send-video", picture, "--video-codec",
             sender.codec, "--video-size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
             "--fps", sender.fps, "--timeout", "60"});
    }

    CPrefBlock WatchingPreferences() {
        preferences_t values = fPreferences.Values();
        values.clientAutoOpen = 1;
        values.videoSize = kVideoSize320;
        CPrefBlock preferences;
        preferences.SetValues(values);
        return preferences;
    }

private slots:
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
        if (access(BuildPath("cli/zorvi-cli").c_str(), X_OK) != 0)
            QSKIP("zorvi-cli is not built");
    }

    void watchedSendersAreDrawnAndClosingStopsTheirVideo() {
        TempFolder folder;
        CGWorld scene(MakeRect(0, 0, kHeight, kWidth));
        DrawScene(scene);
        QVERIFY(SavePngFile(scene, folder.File("scene.png")));
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        std::vector<std::unique_ptr<CPeerProcess>> senders;
        for (const sender_t& sender : kSenders)
            senders.push_back(Sender(port, sender, folder.File("scene.png")));

        CPrefBlock preferences = WatchingPreferences();
        TestApp app(CRepeaterLoop::Main(), preferences);
        app.Start();
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        // Our own video is a picture, not the placeholder: we may ask for theirs.
        app.GetConference().Core().SetLocalSourceIsDefault(false);
        app.GetMainWind()->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, "viewer");
        QVERIFY(app.GetConference().Core().IsConnected());

        // A window opens for each sender by itself and draws what it sends.
        for (const sender_t& sender : kSenders) {
            QVERIFY2(
                WaitUntil(
                    reflector, [&] { return Decoded(app, sender.name) >= kFramesBeforeCompare; },
                    2 * kEventMs),
                sender.name);
            CClientWind* window = WindowOf(app, sender.name);
            QVERIFY2(window && window->isVisible(), sender.name);
            QCOMPARE(window->windowTitle(), QString::fromLatin1(sender.name));
            QCOMPARE(window->findChild<QLabel*>("CDEC")->text(),
                     QString::fromLatin1(sender.shownCodec));
            QVERIFY(!window->ShowsOwnVideoNotice());
            QCOMPARE(window->Pane().size(), QSize(kWidth, kHeight));
            // Drawn 1:1 from the decoder's picture: what differs is the codec's loss alone,
            // which the codecs' own round trip keeps above 30 dB for this scene.
            const double psnr = Psnr(scene, window->Pane().grab().toImage());
            qInfo("%s: %.1f dB", sender.name, psnr);
            QVERIFY2(psnr > 30.0,
                     qPrintable(QStringLiteral("%1: %2 dB").arg(sender.name).arg(psnr)));
        }
        // Three windows in three slots of the grid, none over another.
        const std::vector<CClientWind*> windows = app.GetVideoWindows()->Windows();
        QCOMPARE(int(windows.size()), 3);
        for (CClientWind* a : windows) {
            QVERIFY(a->GetSlot() >= 0);
            for (CClientWind* b : windows)
                QVERIFY(a == b || a->GetSlot() != b->GetSlot());
        }
        ShootScreen("ZORVI_VIDEO_SHOT");

        // Closing alice's window: within two announcements she stops sending to us.
        const std::string aliceAddress = UniqueLoopbackAddress(3);
        QVERIFY(VideoDatagramsFrom(reflector, aliceAddress, 500) > 0);
        WindowOf(app, "alice")->close();
        QVERIFY(!WindowOf(app, "alice"));
        QVERIFY(!Participant(app, "alice")->GetViewingWish());
        VideoDatagramsFrom(reflector, aliceAddress, kTwoAnnouncementsMs);
        QCOMPARE(VideoDatagramsFrom(reflector, aliceAddress, 3000), 0);
        QVERIFY(Decoded(app, "bob") > kFramesBeforeCompare);  // the others go on

        // Menu 133 names her; choosing the item opens her window and her video comes back.
        QMenu* videoMenu = CMenuCommands::FindMenuByID(app.GetMainWind(), 133);
        QVERIFY(videoMenu);
        int aliceItem = 0;
        for (int i = 0; i < videoMenu->actions().size(); ++i) {
            if (videoMenu->actions()[i]->text() == QStringLiteral("alice"))
                aliceItem = i + 1;
        }
        QVERIFY(aliceItem > 0);
        const CommandT aliceCommand = CCommander::SyntheticCommand(133, int16_t(aliceItem));
        QVERIFY(app.ObeyCommand(aliceCommand, nullptr));
        QVERIFY(WindowOf(app, "alice"));
        bool enabled = false, usesMark = false;
        uint16_t mark = kNoMark;
        std::string itemName;
        app.FindCommandStatus(aliceCommand, enabled, usesMark, mark, itemName);
        QVERIFY(enabled && usesMark && mark == kCheckMark);
        const uint32_t before = Decoded(app, "alice");
        QVERIFY(VideoDatagramsFrom(reflector, aliceAddress, kTwoAnnouncementsMs + 3000) > 0);
        QVERIFY(WaitUntil(
            reflector, [&] { return Decoded(app, "alice") > before; }, kEventMs));
        QVERIFY(WindowOf(app, "alice")->Pane().GetImage());

        // Hide All closes every window and clears every wish; Show All opens them again.
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandHideAllVideo, nullptr));
        QVERIFY(app.GetVideoWindows()->Windows().empty());
        for (const sender_t& sender : kSenders)
            QVERIFY(!Participant(app, sender.name)->GetViewingWish());
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandShowAllVideo, nullptr));
        QCOMPARE(int(app.GetVideoWindows()->Windows().size()), 3);
        for (const sender_t& sender : kSenders)
            QVERIFY(Participant(app, sender.name)->GetViewingWish());

        // A sender leaving takes its window.
        senders[1]->WriteLine("quit");
        QVERIFY(WaitUntil(
            reflector, [&] { return !Participant(app, "bob"); }, kEventMs));
        QCOMPARE(int(app.GetVideoWindows()->Windows().size()), 2);
        app.Quit();
    }

    void withThePlaceholderNobodyIsAskedAndTheWindowsSaySo() {
        TempFolder folder;
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        std::unique_ptr<CPeerProcess> alice = Sender(port, kSenders[0], "pattern");

        CPrefBlock preferences = WatchingPreferences();
        TestApp app(CRepeaterLoop::Main(), preferences);
        app.Start();
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        QVERIFY(app.GetConference().Core().OwnSourceIsDefault());
        app.GetMainWind()->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, "viewer");
        QVERIFY(WaitUntil(
            reflector, [&] { return bool(Participant(app, "alice")); }, kEventMs));
        // Auto-open wants her video, yet our records ask her for none: she sends nothing.
        QVERIFY(Participant(app, "alice")->GetViewingWish());
        QCOMPARE(VideoDatagramsFrom(reflector, UniqueLoopbackAddress(3), kTwoAnnouncementsMs), 0);
        QVERIFY(app.GetVideoWindows()->Windows().empty());

        // The list says why and offers the way out.
        CClientListWind* list = app.GetClientListWind();
        QVERIFY(WaitUntil(
            reflector, [&] { return bool(list->ShowsOwnVideoNotice()); }, kEventMs));
        // Opened from the list, her window says the same over its blue picture.
        list->ListView().SelectClient(Participant(app, "alice"));
        list->ListView().ShowClientVideo();
        CClientWind* window = WindowOf(app, "alice");
        QVERIFY(window && window->ShowsOwnVideoNotice());
        QVERIFY(!window->Pane().GetNotice().isEmpty());
        list->ShowList();
        ShootScreen("ZORVI_NOTICE_SHOT");
        app.GetMainWind()->hide();
        window->findChild<QPushButton*>("CHSE")->click();
        QVERIFY(app.GetMainWind()->isVisible());

        // Our own video chosen: the notices go at their next refresh, and her video comes.
        app.GetConference().Core().SetLocalSourceIsDefault(false);
        QVERIFY(WaitUntil(
            reflector, [&] { return bool(!window->ShowsOwnVideoNotice()); }, kEventMs));
        QVERIFY(WaitUntil(
            reflector, [&] { return bool(!list->ShowsOwnVideoNotice()); }, kEventMs));
        QVERIFY(WaitUntil(
            reflector, [&] { return Decoded(app, "alice") > 0; }, kEventMs));
        app.Quit();
    }
};

QTEST_MAIN(VideoAppTest)
#include "video_qtest.moc"
