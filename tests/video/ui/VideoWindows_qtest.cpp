// The video pane, the window locator, a participant's video window and the colour balance,
// offscreen, over a roster fed by hand.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <memory>

#include "framework/CCommander.h"
#include "framework/CMenuCommands.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "settings/CPrefBlock.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"
#include "tests/support/TempFolder.h"
#include "video/CGWorld.h"
#include "video/ui/CClientWind.h"
#include "video/ui/CColorBalance.h"
#include "video/ui/CVidPane.h"
#include "video/ui/CVideoWindows.h"
#include "video/ui/CWindLocator.h"

namespace {

// Four quadrants of different colours, so crops and scales show where they went.
CGWorld* Quadrants(int width, int height) {
    auto* image = new CGWorld(MakeRect(0, 0, height, width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image->Row(y)[x] =
                bottom ? (right ? 0xFFFFFF00u : 0xFF00FF00u) : (right ? 0xFFFF0000u : 0xFF808080u);
        }
    }
    return image;
}

QRgb Rgb(uint32_t argb) {
    return qRgb(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
}

class RecordingCommander : public CCommander {
public:
    std::vector<std::pair<CommandT, std::string>> obeyed;
    bool ObeyCommand(CommandT command, void* parameter) override {
        std::string name;
        if (parameter) {
            const auto* prefixed = static_cast<const unsigned char*>(parameter);
            name.assign(reinterpret_cast<const char*>(prefixed + 1), prefixed[0]);
        }
        obeyed.emplace_back(command, name);
        return true;
    }
};

class FakeHost : public IClientWindHost {
public:
    std::vector<std::string> calls;
    std::string folder;
    void ClientWindClosing(CClient& c) override { calls.push_back("closing " + Name(c)); }
    void ClientWindClicked(CClient& c) override { calls.push_back("clicked " + Name(c)); }
    void ToggleCloseMyVideo(CClient& c) override { calls.push_back("close-mine " + Name(c)); }
    bool ExtendedMode() const override { return false; }
    std::string PicturesFolder() const override { return folder; }

private:
    static std::string Name(CClient& c) { return std::string(c.GetUserName()); }
};

}  // namespace

class VideoWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void paneDrawsThePictureCroppedOrFitted_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("pane");
        QTest::addColumn<bool>("fit");
        QTest::newRow("same size") << QSize(320, 240) << QSize(320, 240) << false;
        QTest::newRow("larger than the pane") << QSize(640, 480) << QSize(160, 120) << false;
        QTest::newRow("smaller than the pane") << QSize(176, 144) << QSize(320, 240) << false;
        QTest::newRow("fitted into a square") << QSize(320, 240) << QSize(200, 200) << true;
    }

    void paneDrawsThePictureCroppedOrFitted() {
        QFETCH(QSize, picture);
        QFETCH(QSize, pane);
        QFETCH(bool, fit);
        CRefHolder<CGWorld> image =
            CRefHolder<CGWorld>::Adopt(Quadrants(picture.width(), picture.height()));
        CVidPane view;
        view.resize(pane);
        view.SetAdjustDst(fit);
        view.SetupImage(image.Get());
        QCOMPARE(image->GetRefCount(), 2);  // the pane holds one of its own
        const QImage shown = view.grab().toImage();
        QCOMPARE(shown.size(), pane);
        // Each quadrant lands in its quarter of the pane, whatever the scale.
        const int w = pane.width(), h = pane.height();
        QCOMPARE(shown.pixel(w / 4, h / 2 - h / 8), Rgb(0xFF808080u));
        QCOMPARE(shown.pixel(3 * w / 4, h / 2 - h / 8), Rgb(0xFFFF0000u));
        QCOMPARE(shown.pixel(w / 4, h / 2 + h / 8), Rgb(0xFF00FF00u));
        QCOMPARE(shown.pixel(3 * w / 4, h / 2 + h / 8), Rgb(0xFFFFFF00u));
        if (picture == pane) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    QCOMPARE(shown.pixel(x, y), Rgb(image->Row(y)[x]));
        }
        if (fit)  // letterboxed: bars above and below a 4:3 picture in a square
            QCOMPARE(shown.pixel(w / 2, 2), qRgb(0, 0, 0));
        view.SetupImage(nullptr);
        QCOMPARE(image->GetRefCount(), 1);
        QCOMPARE(view.grab().toImage().pixel(w / 2, h / 2), qRgb(0, 0, 255));  // no picture
    }

    void locatorFillsRowsAndReusesFreedSlots() {
        CWindLocator locator;
        // 500 × 400 of 160 × 120 windows: 3 columns, 2 rows of 120 + the title's 24.
        locator.Make(QRect(10, 20, 500, 400), QSize(160, 120));
        QCOMPARE(locator.Columns(), 3);
        QCOMPARE(locator.Rows(), 2);
        QPoint at;
        const QPoint expected[] = {{10, 44},  {170, 44},  {330, 44},
                                   {10, 188}, {170, 188}, {330, 188}};
        for (int slot = 0; slot < 6; ++slot) {
            QCOMPARE(locator.TakeSlot(at), slot);
            QCOMPARE(at, expected[slot]);
        }
        QCOMPARE(locator.TakeSlot(at), -1);  // full: the window stays where it is
        locator.FreeSlot(4);
        locator.FreeSlot(1);
        QCOMPARE(locator.TakeSlot(at), 1);
        QCOMPARE(at, expected[1]);
        QCOMPARE(locator.TakeSlot(at), 4);
        locator.FreeSlot(-1);  // a window that never had a slot
        locator.FreeSlot(99);
        QCOMPARE(locator.TakeSlot(at), -1);
    }

    void participantWindowObeysItsCommands() {
        FakeRosterContext context;
        CClientList roster(context);
        roster.UpdateClient(Record({"10.0.0.1", "alice"}));
        CClient* alice = roster.FindClient(Addr("10.0.0.1"), false);
        QVERIFY(alice);
        TempFolder pictures;
        FakeHost host;
        host.folder = pictures.Path();
        RecordingCommander app;
        auto* window = new CClientWind(&app, host, *alice, QSize(160, 120));
        QCOMPARE(window->windowTitle(), QStringLiteral("alice"));
        QCOMPARE(window->Pane().sizeHint(), QSize(160, 120));

        // Menu 132 with the snapshot, which waits for a picture.
        std::unique_ptr<QMenu> menu = window->BuildMenu();
        QList<QAction*> items = menu->actions();
        QCOMPARE(CMenuCommands::GetMenuID(menu.get()), ResIDT(132));
        QCOMPARE(items.size(), 7);  // five, a separator, the snapshot
        QCOMPARE(CMenuCommands::GetCommand(items[6]), CommandT(11009));
        QVERIFY(!items[6]->isEnabled());
        QVERIFY(window->ObeyCommand(11009, nullptr));
        QVERIFY(window->StatusText().contains("no picture"));
        QVERIFY(std::filesystem::is_empty(pictures.Path()));

        CRefHolder<CGWorld> picture = CRefHolder<CGWorld>::Adopt(Quadrants(320, 240));
        window->SetupImage(picture.Get());
        QVERIFY(window->BuildMenu()->actions()[6]->isEnabled());
        QVERIFY(window->ObeyCommand(11009, nullptr));
        QVERIFY(std::filesystem::is_regular_file(pictures.File("alice.jpg")));
        QVERIFY(window->StatusText().contains("alice.jpg"));

        // The chat commands go up with the name; the others to the host.
        window->ObeyCommand(11002, nullptr);
        window->ObeyCommand(11004, nullptr);
        window->ObeyCommand(11001, nullptr);
        window->ObeyCommand(11008, nullptr);
        const std::vector<std::pair<CommandT, std::string>> up = {
            {11002, "alice"}, {11004, "alice"}, {1024, ""}};
        QCOMPARE(app.obeyed, up);
        QCOMPARE(host.calls, (std::vector<std::string>{"clicked alice", "close-mine alice"}));

        // The notice while our own video is the placeholder, and its way out.
        window->SetOwnVideoNotice(true);
        QVERIFY(window->ShowsOwnVideoNotice());
        QVERIFY(!window->Pane().GetNotice().isEmpty());
        window->findChild<QPushButton*>("CHSE")->click();
        QCOMPARE(app.obeyed.back().first, CommandT(10000));
        window->SetOwnVideoNotice(false);
        QVERIFY(window->Pane().GetNotice().isEmpty());

        // Resizing keeps a 4:3 picture area.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(400, 150);
        QTRY_COMPARE(window->Pane().height(), CClientWind::VideoHeightFor(window->Pane().width()));
        QCOMPARE(window->Pane().width(), 400);

        // Closing tells the host, which takes the window away.
        host.calls.clear();
        QVERIFY(window->ObeyCommand(11000, nullptr));
        QCOMPARE(host.calls, std::vector<std::string>{"closing alice"});
        QCOMPARE(picture->GetRefCount(), 1);
        delete window;
    }

    // The windows follow the participants: opened on request at the video-size preference in
    // free slots, all hidden and shown again, closed when a participant asks us to close its
    // video or leaves; the colour balance forgets a participant whose window went.
    void windowsFollowTheParticipants() {
        FakeRosterContext context;
        context.autoOpen = false;
        CClientList roster(context);
        CPrefBlock preferences;
        preferences_t values = preferences.Values();
        values.videoSize = 1;  // 80 × 60
        preferences.SetValues(values);
        RecordingCommander app;
        CColorBalance balance(&app);
        CVideoWindows windows(&app, preferences, false);
        windows.SetColorBalance(&balance);
        windows.AttachRoster(&roster);
        roster.SetObserver(&windows.RosterObserver());
        roster.UpdateClient(Record({"10.0.0.1", "alice"}));
        roster.UpdateClient(Record({"10.0.0.2", "bob"}));
        CClient* alice = roster.FindClient(Addr("10.0.0.1"), false);
        CClient* bob = roster.FindClient(Addr("10.0.0.2"), false);
        QVERIFY(alice && bob && !alice->GetViewingWish());

        windows.ShowVideo(*alice);
        CClientWind* window = windows.WindowOf(*alice);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->Pane().sizeHint(), QSize(80, 60));
        QVERIFY(alice->GetViewingWish() && alice->HasVideoWindow());
        QCOMPARE(window->GetSlot(), 0);
        windows.ShowVideo(*alice);  // brought to the front, not opened twice
        QCOMPARE(int(windows.Windows().size()), 1);

        windows.ShowAllVideo(true);
        QCOMPARE(int(windows.Windows().size()), 2);
        QCOMPARE(windows.WindowOf(*bob)->GetSlot(), 1);
        windows.ShowAllVideo(false);
        QVERIFY(windows.Windows().empty());
        QVERIFY(!alice->GetViewingWish() && !bob->HasVideoWindow());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Freed slots are taken again, from the first.
        windows.ShowVideo(*bob);
        QCOMPARE(windows.WindowOf(*bob)->GetSlot(), 0);
        windows.ShowVideo(*alice);
        balance.SetClient(alice);

        // Alice asks us to close her video: her window goes, and so does the balance's hold.
        Announcement closeMine{"10.0.0.1", "alice", 2};
        clientinfo_t aboutUs;
        aboutUs.address = Addr("10.0.0.9");
        aboutUs.flags = kInfoAlways | kInfoCloseVideo;
        closeMine.entries = {aboutUs};
        roster.UpdateClient(Record(closeMine));
        QVERIFY(!windows.WindowOf(*alice));
        QCOMPARE(balance.GetClient(), nullptr);
        QVERIFY(!alice->GetViewingWish());
        windows.ShowVideo(*alice);  // and stays closed while she asks
        QVERIFY(!windows.WindowOf(*alice));

        // Bob leaves: his window goes with him.
        roster.UpdateClient(Record({"10.0.0.2", "bob", 2, kMessageClose}));
        QVERIFY(windows.Windows().empty());
        windows.AttachRoster(nullptr);
        roster.SetObserver(nullptr);
    }

    void colourBalanceAdjustsTheChosenParticipant() {
        FakeRosterContext context;
        CClientList roster(context);
        roster.UpdateClient(Record({"10.0.0.1", "alice"}));
        CClient* alice = roster.FindClient(Addr("10.0.0.1"), false);
        RecordingCommander app;
        CColorBalance balance(&app);
        auto* hue = balance.findChild<QSlider*>("HUE_");
        auto* saturation = balance.findChild<QSlider*>("SAT_");
        auto* lightness = balance.findChild<QSlider*>("BRIT");
        QVERIFY(hue && saturation && lightness);
        QVERIFY(!hue->isEnabled());
        QVERIFY(balance.findChild<QLabel*>("NAME")->text().isEmpty());

        alice->Video().Video().SetColourBalance(5, 6, 7);
        balance.SetClient(alice);
        QCOMPARE(balance.findChild<QLabel*>("NAME")->text(), QStringLiteral("alice"));
        QCOMPARE(hue->value(), 5);
        QCOMPARE(lightness->value(), 7);
        hue->setValue(-30);
        saturation->setValue(40);
        CClientVideo& video = alice->Video().Video();
        QCOMPARE(video.GetHue(), -30);
        QCOMPARE(video.GetSaturation(), 40);
        QCOMPARE(video.GetLightness(), 7);

        // Without a participant the sliders are at 0 and write nowhere.
        balance.SetClient(nullptr);
        QCOMPARE(hue->value(), 0);
        QVERIFY(!hue->isEnabled());
        QCOMPARE(video.GetHue(), -30);
    }
};

QTEST_MAIN(VideoWindowsTest)
#include "VideoWindows_qtest.moc"
