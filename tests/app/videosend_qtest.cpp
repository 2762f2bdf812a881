// The application sends its own video: the test pattern through the real pipeline, the main
// window connected to the test reflector, and zorvi-cli watching. The rate and size arrive as
// chosen; nobody watching and a stopped source send nothing, a frozen picture next to nothing.
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppStrings.h"
#include "app/CAppVideo.h"
#include "app/CReflectWind.h"
#include "directory/ReflectorRecord.h"
#include "foundation/CRepeater.h"
#include "settings/CPref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "video/CVideoSource.h"

namespace {

constexpr int kEventMs = 15'000;
constexpr int kFrameRate = 10;

bool HasAll(const std::string& line, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        if (line.find(part) == std::string::npos)
            return false;
    return true;
}

// Reads `peer`'s lines while the application's loop runs, for `ms`: those with every part.
std::vector<std::string> Collect(CPeerProcess& peer, const std::vector<std::string>& parts,
                                 int ms) {
    std::vector<std::string> found;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QTest::qWait(5);
        std::string line;
        while (peer.ReadLine(line, 1))
            if (HasAll(line, parts))
                found.push_back(line);
    }
    return found;
}

// The first line of `peer` with every part, read while the loop runs; "" on time-out.
std::string WaitFor(CPeerProcess& peer, const std::vector<std::string>& parts, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QTest::qWait(5);
        std::string line;
        while (peer.ReadLine(line, 1))
            if (HasAll(line, parts))
                return line;
    }
    return {};
}

}  // namespace

class VideoSendTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;
    CPeerProcess fReflector;
    int fPort = 0;

private slots:
    void initTestCase() {
        CAppStrings::Install();
        CPref::Write("kUsePlist", true);  // the block is read from the property list
        CPref::Write("kMaxFrameRate", kFrameRate);
        LoadPreferences(fPreferences);
        QCOMPARE(fPreferences.GetMaxFrameRate(), kFrameRate);
        fPort = StartTestReflector(fReflector, kEventMs);
        QVERIFY(fPort > 0);
    }

    void patternReachesAViewerAtTheChosenRateAndSize() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetSourceOverride(CAppVideo::kPatternSource);
        QCOMPARE(video.DoVideoSource(), 0);
        CReflectWind* main = app.GetMainWind();
        // Room for ten pictures a second: an entry of the directory allows 2000 kbit/s.
        const std::string address = UniqueLoopbackAddress(1) + ":" + std::to_string(fPort);
        reflector_t entry{};
        std::snprintf(entry.name, sizeof entry.name, "%s", address.c_str());
        std::snprintf(entry.address, sizeof entry.address, "%s", address.c_str());
        entry.max_send = 2000;
        entry.max_recv = 2000;
        main->AddNewReflectorEntry(entry);
        main->ConnectTo(UniqueLoopbackAddress(1), uint16_t(fPort), 0, "desk");
        QVERIFY(main->IsConnected());

        auto bob = StartCliClient(fPort, "bob", 3, {"--recv-kbps", "4000"});
        QVERIFY(bob && bob->IsRunning());
        QVERIFY(!WaitFor(*bob, {"participant-joined", "\"desk\""}, kEventMs).empty());

        // Nobody watches yet: pictures are made and shown, none compressed or sent.
        QTest::qWait(2000);
        const CVideoSource::counters_t idle = video.Source()->GetCounters();
        QCOMPARE(idle.sent, 0);
        QVERIFY(idle.unwatched > 10);

        bob->WriteLine("view desk");
        const std::string first = WaitFor(*bob, {"\"video-frame\"", "\"desk\""}, kEventMs);
        QVERIFY(!first.empty());
        QVERIFY(HasAll(first, {"\"codec\":\"MJPG\"", "\"width\":160,\"height\":120"}));

        // The chosen rate, within a tenth, over six seconds.
        const auto frames = Collect(*bob, {"\"video-frame\"", "\"desk\""}, 6000);
        QVERIFY2(frames.size() >= 54 && frames.size() <= 66,
                 qPrintable(QString::number(frames.size())));
        QVERIFY(std::abs(video.Source()->GetFrameRate() - kFrameRate) < 1.5);

        // Frozen: the same picture again only every ten seconds or more.
        video.FreezeVideo(true);
        Collect(*bob, {}, 500);  // what was on its way
        const auto frozen = Collect(*bob, {"\"video-frame\"", "\"desk\""}, 8000);
        QVERIFY2(frozen.size() <= 1, qPrintable(QString::number(frozen.size())));
        video.FreezeVideo(false);
        QVERIFY(!WaitFor(*bob, {"\"video-frame\"", "\"desk\""}, kEventMs).empty());

        // Stopped: nothing at all.
        video.Source()->Stop();
        Collect(*bob, {}, 500);
        QVERIFY(Collect(*bob, {"\"video-frame\"", "\"desk\""}, 3000).empty());
        video.Source()->Start();
        QVERIFY(!WaitFor(*bob, {"\"video-frame\"", "\"desk\""}, kEventMs).empty());

        bob->WriteLine("quit");
        bob->WaitForExit(kEventMs);
        main->DoDisconnect();
        app.Quit();
    }
};

QTEST_MAIN(VideoSendTest)
#include "videosend_qtest.moc"
