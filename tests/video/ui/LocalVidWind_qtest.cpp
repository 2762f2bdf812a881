// Our own picture's window, offscreen, over a fake of the program's video: it draws the
// source's own picture cropped, its menu follows the frozen and sending states and hands the
// commands up, it takes a slot of the grid while shown and keeps a 4:3 picture area.
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <map>
#include <vector>

#include "foundation/ResourceStrings.h"
#include "framework/CCommander.h"
#include "framework/CMenuCommands.h"
#include "video/CGWorld.h"
#include "video/ui/CLocalVidWind.h"
#include "video/ui/CVidPane.h"
#include "video/ui/CWindLocator.h"

namespace {

class FakeLocalVideo : public ILocalVideo {
public:
    std::vector<ILocalPictureView*> views;
    bool frozen = false;
    bool sending = true;
    void AddView(ILocalPictureView* view) override { views.push_back(view); }
    void RemoveView(ILocalPictureView* view) override {
        views.erase(std::remove(views.begin(), views.end(), view), views.end());
    }
    bool IsFrozen() const override { return frozen; }
    bool IsSendingVideo() const override { return sending; }
    void Deliver(CGWorld& picture) {
        for (ILocalPictureView* view : views)
            view->LocalPictureReady(picture, false);
    }
};

class RecordingCommander : public CCommander {
public:
    std::vector<CommandT> obeyed;
    bool ObeyCommand(CommandT command, void*) override {
        obeyed.push_back(command);
        return true;
    }
};

// The menu strings as the program's list has them.
class MenuStrings : public IResourceStrings {
public:
    bool GetResourceString(int list, int index, std::string& text) const override {
        static const std::map<int, std::string> strings = {{3, "Freeze Video"},
                                                           {4, "Unfreeze Video"},
                                                           {5, "Send Video"},
                                                           {6, "Stop Sending Video"}};
        const auto found = strings.find(index);
        if (list != 1000 || found == strings.end())
            return false;
        text = found->second;
        return true;
    }
};

// A picture whose left half is red and right half green.
CRefHolder<CGWorld> Halves(int width, int height) {
    auto picture = CRefHolder<CGWorld>::Adopt(new CGWorld(MakeRect(0, 0, height, width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->Row(y)[x] = x < width / 2 ? 0xFFFF0000u : 0xFF00FF00u;
    return picture;
}

QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

}  // namespace

class LocalVidWindTest : public QObject {
    Q_OBJECT

    MenuStrings fStrings;
    FakeLocalVideo fVideo;
    RecordingCommander fApp;
    CWindLocator fLocator;

private slots:
    void initTestCase() {
        SetResourceStrings(&fStrings);
        fLocator.Make(QRect(0, 0, 1000, 800), QSize(200, 174));
    }
    void cleanupTestCase() { SetResourceStrings(nullptr); }

    // Frames are drawn from the source's own picture (no copy), cropped to the pane, and a
    // rebuilt source's picture is taken with its first frame; a hidden window only attaches.
    void drawsTheSourcesPictureCropped() {
        CLocalVidWind window(&fApp, fVideo, fLocator, QSize(160, 120));
        QCOMPARE(fVideo.views.size(), size_t(1));
        QCOMPARE(window.Pane().sizeHint(), QSize(160, 120));
        QVERIFY(!window.Pane().GetAdjustDst());  // crop
        QCOMPARE(window.Pane().objectName(), QStringLiteral("VIDP"));

        auto first = Halves(176, 144);
        fVideo.Deliver(*first);
        QCOMPARE(window.Pane().GetImage(), first.Get());
        QCOMPARE(window.GetFramesDrawn(), 0);  // hidden: nothing drawn

        window.ShowLocal();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        fVideo.Deliver(*first);
        fVideo.Deliver(*first);
        QCOMPARE(window.GetFramesDrawn(), 2);
        QCOMPARE(first->GetRefCount(), 2);  // ours and the window's: no copy
        const QImage shown = window.Pane().grab().toImage();
        QCOMPARE(shown.pixel(2, shown.height() / 2), qRgb(255, 0, 0));
        QCOMPARE(shown.pixel(shown.width() - 3, shown.height() / 2), qRgb(0, 255, 0));

        auto second = Halves(320, 240);
        fVideo.Deliver(*second);
        QCOMPARE(window.Pane().GetImage(), second.Get());
        QCOMPARE(first->GetRefCount(), 1);
        window.hide();
    }

    // Menu 135 reads the frozen and sending states each time it opens; a chosen item's
    // command goes up to the application, Hide hides. Right click, Ctrl+click and the menu
    // key all open it.
    void menuFollowsTheStatesAndHandsTheCommandsUp() {
        CLocalVidWind window(&fApp, fVideo, fLocator, QSize(160, 120));
        const struct {
            bool frozen, sending;
            QStringList texts;
        } cases[] = {
            {false, true, {"&Hide", "Freeze Video", "Stop Sending Video"}},
            {true, true, {"&Hide", "Unfreeze Video", "Stop Sending Video"}},
            {false, false, {"&Hide", "Freeze Video", "Send Video"}},
        };
        for (const auto& c : cases) {
            fVideo.frozen = c.frozen;
            fVideo.sending = c.sending;
            QCOMPARE(Texts(*window.BuildMenu()), c.texts);
        }

        int opened = 0;
        int pick = 1;
        window.SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            ++opened;
            return menu.actions().value(pick);
        });
        window.ShowLocal();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        fApp.obeyed.clear();
        QTest::mouseClick(&window.Pane(), Qt::LeftButton, Qt::ControlModifier);
        pick = 2;
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(&window, &rightClick);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
        QApplication::sendEvent(&window, &menuKey);
        QCOMPARE(opened, 3);
        QCOMPARE(fApp.obeyed, (std::vector<CommandT>{10006, 10007, 10007}));
        QTest::mouseClick(&window.Pane(), Qt::LeftButton);  // a plain click opens nothing
        QCOMPARE(opened, 3);

        pick = 0;
        QTest::mouseClick(&window.Pane(), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }

    // Shown, it takes the first free slot; hidden or closed (which only hides), it gives it
    // back. Resizing keeps the picture area 4:3.
    void placedWhileShownAndKeepsItsShape() {
        CLocalVidWind window(&fApp, fVideo, fLocator, QSize(160, 120));
        window.ShowLocal();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.GetSlot(), 0);
        QCOMPARE(window.pos(), QPoint(0, CWindLocator::kTitleHeight));
        QPoint corner;
        QCOMPARE(fLocator.TakeSlot(corner), 1);  // the first slot is taken
        fLocator.FreeSlot(1);

        window.resize(400, 150);
        QTRY_COMPARE(window.Pane().height(), 300);
        QCOMPARE(window.Pane().width(), 400);

        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.GetSlot(), -1);
        QCOMPARE(fLocator.TakeSlot(corner), 0);
        fLocator.FreeSlot(0);
        window.ShowLocal();
        QCOMPARE(window.GetSlot(), 0);
    }
};

QTEST_MAIN(LocalVidWindTest)
#include "LocalVidWind_qtest.moc"
