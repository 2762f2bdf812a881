// The emoticon selector: grid size, hover and help tag, typing by click, hiding.
#include <unistd.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include "SmileyBundle.h"
#include "chat/emoticons/CSmileySelector.h"
#include "chat/emoticons/CSmilies.h"
#include "foundation/AppPaths.h"
#include "framework/CWindowRegistry.h"

namespace {

// Entry i has codes ":i)" and "=i", file name facei and name "Face i"; for i = 3 that is ":3)",
// "=3", face3 and "Face 3".
std::vector<TestSmiley> Faces(int count) {
    std::vector<TestSmiley> faces;
    for (int i = 0; i < count; i++)
        faces.push_back({{":" + std::to_string(i) + ")", "=" + std::to_string(i)},
                         "face" + std::to_string(i),
                         true,
                         "Face " + std::to_string(i)});
    return faces;
}

}  // namespace

class SelectorTest : public QObject {
    Q_OBJECT

private:
    // Every code the set types through its callback, appended in order.
    std::string fTyped;

    // Clears what was typed before, then builds a set from this bundle alone with a callback that
    // appends each typed code.
    std::unique_ptr<CSmilies> MakeSet(const SmileyBundle& bundle) {
        fTyped.clear();
        return CSmilies::Create({bundle.Path()},
                                [this](const std::string& code) { fTyped += code; });
    }

    static QPoint CellCentre(const CSmileySelector& selector, int cell) {
        return selector.CellRect(cell).center();
    }

private slots:
    // Up to 64 emoticons use 4 columns, up to 128 use 6, and more use 8. Rows round up: 65 over 6
    // gives 11, 128 over 6 gives 22, 129 over 8 gives 17.
    void columnsFollowTheCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1 << 4 << 1;
        QTest::newRow("64") << 64 << 4 << 16;
        QTest::newRow("65") << 65 << 6 << 11;
        QTest::newRow("128") << 128 << 6 << 22;
        QTest::newRow("129") << 129 << 8 << 17;
    }

    void columnsFollowTheCount() {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, rows);
        SmileyBundle bundle(Faces(count));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        QVERIFY(selector);
        QCOMPARE(selector->GetCellCount(), count);
        QCOMPARE(selector->GetColumns(), columns);
        QCOMPARE(selector->GetRows(), rows);
        // Cells are 26 pixels square, so the window is exactly columns by rows cells.
        QCOMPARE(selector->size(), QSize(columns * 26, rows * 26));
        // The selector carries window ID 170.
        QCOMPARE(GetWindowID(selector), ResIDT(170));
    }

    void cellsLieInRowsOfColumns() {
        SmileyBundle bundle(Faces(6));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        // Six faces in four columns put cell 5 in row 1, column 1, so its rectangle starts at (26,
        // 26).
        QCOMPARE(selector->CellRect(5), QRect(26, 26, 26, 26));
        QCOMPARE(selector->CellAt(QPoint(30, 30)), 5);
        // (60, 30) is column 2 of row 1, which would be cell 6, and there is no cell 6.
        QCOMPARE(selector->CellAt(QPoint(60, 30)), -1);  // past the last emoticon
        QCOMPARE(selector->CellAt(QPoint(-1, 3)), -1);
        // y = 52 is row 2, below the last row.
        QCOMPARE(selector->CellAt(QPoint(3, 52)), -1);
    }

    void hoverRingsTheCellAndShowsItsName() {
        SmileyBundle bundle(Faces(6));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        selector->ShowAt(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(selector));
        // Nothing is ringed until the pointer or a key picks a cell.
        QCOMPARE(selector->GetHovered(), -1);
        QImage before = selector->grab().toImage();
        // Every cell shows its picture inside a white border.
        for (int cell = 0; cell < 6; cell++) {
            QRect area = selector->CellRect(cell);
            // The centre shows the red picture, and the pixel one step in from the corner shows
            // the white border.
            QCOMPARE(QColor(before.pixel(area.center())), QColor(Qt::red));
            QCOMPARE(QColor(before.pixel(area.topLeft() + QPoint(1, 1))), QColor(Qt::white));
        }
        QTest::mouseMove(selector, CellCentre(*selector, 2));
        // Hover and tooltip arrive through queued events, so the checks retry until they pass.
        QTRY_COMPARE(selector->GetHovered(), 2);
        QTRY_COMPARE(QToolTip::text(), QString("Face 2"));
        QImage after = selector->grab().toImage();
        // Only the hovered cell is redrawn with the ring; cell 0 stays the same pixel for pixel.
        QVERIFY(before.copy(selector->CellRect(2)) != after.copy(selector->CellRect(2)));
        QCOMPARE(before.copy(selector->CellRect(0)), after.copy(selector->CellRect(0)));
        QTest::mouseMove(selector, CellCentre(*selector, 5));
        QTRY_COMPARE(selector->GetHovered(), 5);
        QTRY_COMPARE(QToolTip::text(), QString("Face 5"));
        // (70, 40) is column 2 of row 1, where cell 6 would be, so the ring is cleared.
        QTest::mouseMove(selector, QPoint(70, 40));  // empty place after the last cell
        QTRY_COMPARE(selector->GetHovered(), -1);
    }

    void clickTypesTheFirstCodeAndHides() {
        SmileyBundle bundle(Faces(6));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        selector->ShowAt(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(selector));
        QTest::mouseClick(selector, Qt::LeftButton, {}, CellCentre(*selector, 3));
        // Only the first code of cell 3 is typed, not "=3".
        QCOMPARE(fTyped, std::string(":3)"));
        QVERIFY(!selector->isVisible());
        // Hiding also clears the ring.
        QCOMPARE(selector->GetHovered(), -1);
    }

    void releaseOutsideTheCellsTypesNothing() {
        SmileyBundle bundle(Faces(6));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        selector->ShowAt(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(selector));
        QTest::mousePress(selector, Qt::LeftButton, {}, CellCentre(*selector, 1));
        // The press was on cell 1, but the release at (80, 40), column 3 of row 1, falls on no
        // cell, so nothing is typed and the window stays up.
        QTest::mouseRelease(selector, Qt::LeftButton, {}, QPoint(80, 40));
        QCOMPARE(fTyped, std::string());
        QVERIFY(selector->isVisible());
        // Escape hides the window without typing.
        QTest::keyClick(selector, Qt::Key_Escape);
        QVERIFY(!selector->isVisible());
    }

    void losingTheFocusHides() {
        SmileyBundle bundle(Faces(3));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        smilies->ShowSelector();
        // The selector must be the active window before another window can take the focus from it.
        QVERIFY(QTest::qWaitForWindowActive(selector));
        other.activateWindow();
        // Activating the other window hides the selector, and nothing is typed.
        QTRY_VERIFY(!selector->isVisible());
        QCOMPARE(fTyped, std::string());
    }

    void showingKeepsTheWindowOnTheScreen() {
        SmileyBundle bundle(Faces(20));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Asked to show at the screen's bottom-right corner, the window is pulled back so its own
        // bottom-right pixel lands there; with 20 faces it is 4 by 5 cells, 104 by 130 pixels.
        selector->ShowAt(area.bottomRight());
        QVERIFY(QTest::qWaitForWindowExposed(selector));
        QTRY_VERIFY(area.contains(selector->frameGeometry()));
        // QRect's bottomRight is inclusive, hence width - 1 and height - 1.
        QCOMPARE(selector->pos(),
                 area.bottomRight() - QPoint(selector->width() - 1, selector->height() - 1));
        selector->HideSelector();
        selector->ShowAt(QPoint(area.left() + 10, area.top() + 20));
        // A point with room to spare is used as given.
        QTRY_COMPARE(selector->pos(), QPoint(area.left() + 10, area.top() + 20));
    }

    void createLoadsTheProgramsSetThenTheUsers() {
        TempFolder root;
        // Both bundles define "<3": the program's set gives smile and heart, and the user's set
        // gives wink and mine.
        SmileyBundle application({{{":)"}, "smile", true, "Smile"}, {{"<3"}, "heart"}});
        SmileyBundle user({{{";)"}, "wink", true, "Wink"}, {{"<3"}, "mine"}});
        QVERIFY(MakeFolders(root.File("bundle/Resources")));
        QVERIFY(MakeFolders(root.File("data/zorvi")));
        QCOMPARE(
            symlink(application.Path().c_str(), root.File("bundle/Resources/Emoticons").c_str()),
            0);
        QCOMPARE(symlink(user.Path().c_str(), root.File("data/zorvi/Emoticons").c_str()), 0);
        // The bundle variable and XDG_DATA_HOME decide where ApplicationFolder and UserFolder
        // look, so the symlinks make those folders the two test bundles.
        qputenv("ZORVI_BUNDLE_DIR", root.File("bundle").c_str());
        qputenv("XDG_DATA_HOME", root.File("data").c_str());
        QCOMPARE(CSmilies::ApplicationFolder(), root.File("bundle/Resources/Emoticons"));
        QCOMPARE(CSmilies::UserFolder(), root.File("data/zorvi/Emoticons"));
        auto smilies = CSmilies::Create([this](const std::string& code) { fTyped = code; });
        qunsetenv("ZORVI_BUNDLE_DIR");
        // All four entries load with the program's set first: smile, heart, wink, mine, so cell 2
        // is Wink.
        QCOMPARE(smilies->GetCount(), 4);
        QCOMPARE(smilies->GetSelector()->GetCellCount(), 4);
        QCOMPARE(smilies->GetHelpTag(smilies->GetSelector()->EntryAt(2)), std::string("Wink"));
        std::size_t length = 0;
        int entry = -1;
        // The code "<3" resolves to entry 3, the user's mine, rather than the program's heart at
        // entry 1.
        QVERIFY(smilies->GetEmoticon("<3", 2, &length, &entry));
        QCOMPARE(entry, 3);
    }

    void arrowKeysMoveTheRing_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("ringed");
        // Six faces in four columns: 0 1 2 3 / 4 5.
        QTest::newRow("the first move rings the first") << QList<int>{Qt::Key_Down} << 0;
        QTest::newRow("right") << QList<int>{Qt::Key_Right, Qt::Key_Right} << 1;
        QTest::newRow("left stops at the first")
            << QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Left} << 0;
        // Right twice rings cell 1, and down adds four columns, giving 5.
        QTest::newRow("down a row") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 5;
        // Three presses of Right ring cell 2; below it would be cell 6, which doesn't exist, so
        // the ring stays.
        QTest::newRow("down where the row below is short stays")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 2;
        // End rings cell 5; Up moves to 1, and Up from the first row leaves it there.
        QTest::newRow("up from the first row stays")
            << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_Up} << 1;
        QTest::newRow("right stops at the last") << QList<int>{Qt::Key_End, Qt::Key_Right} << 5;
        QTest::newRow("home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    }

    void arrowKeysMoveTheRing() {
        QFETCH(QList<int>, keys);
        QFETCH(int, ringed);
        SmileyBundle bundle(Faces(6));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        selector->ShowAt(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(selector));
        for (int key : keys)
            QTest::keyClick(selector, Qt::Key(key));
        // Keys move only the ring: nothing is typed and the window stays open.
        QCOMPARE(selector->GetHovered(), ringed);
        QCOMPARE(fTyped, std::string());
        QVERIFY(selector->isVisible());
    }

    void returnOrSpaceTypesTheRingedEmoticon() {
        SmileyBundle bundle(Faces(6));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            fTyped.clear();
            // Typing hides the window and clears the ring, so each pass shows it again and starts
            // with nothing ringed.
            selector->ShowAt(QPoint(100, 100));
            QVERIFY(QTest::qWaitForWindowExposed(selector));
            QTest::keyClick(selector, key);  // nothing ringed yet: nothing typed
            QCOMPARE(fTyped, std::string());
            QTest::keyClick(selector, Qt::Key_Right);
            // Right rings cell 0 and Down moves to cell 4, so the key then types ":4)".
            QTest::keyClick(selector, Qt::Key_Down);
            QTest::keyClick(selector, key);
            QCOMPARE(fTyped, std::string(":4)"));
            QVERIFY(!selector->isVisible());
        }
    }

    // A screen reader sees a window holding a list of named emoticons, the ringed one focused,
    // each with an action that types it.
    void theGridIsAListOfNamedEmoticons() {
        SmileyBundle bundle(Faces(6));
        auto smilies = MakeSet(bundle);
        CSmileySelector* selector = smilies->GetSelector();
        selector->ShowAt(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowActive(selector));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(selector);
        QCOMPARE(window->role(), QAccessible::Window);
        // The window's only accessible child is the list of cells.
        QCOMPARE(window->childCount(), 1);
        QAccessibleInterface* list = window->child(0);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->parent(), window);
        QCOMPARE(list->childCount(), 6);
        for (int cell = 0; cell < 6; ++cell) {
            QAccessibleInterface* item = list->child(cell);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Face %1").arg(cell));
            QCOMPARE(list->indexOfChild(item), cell);
            // Each item's rectangle is one 26-pixel cell.
            QCOMPARE(item->rect().size(), QSize(26, 26));
        }
        QTest::keyClick(selector, Qt::Key_End);
        // End rings cell 5, which becomes the focused item and is selected, while cell 4 is not.
        QCOMPARE(window->focusChild(), list->child(5));
        QVERIFY(list->child(5)->state().selected);
        QVERIFY(!list->child(4)->state().selected);
        QAccessibleActionInterface* action = list->child(3)->actionInterface();
        QVERIFY(action);
        // The press action on item 3 types its first code and hides the window, as a click does.
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fTyped, std::string(":3)"));
        QVERIFY(!selector->isVisible());
    }

    void emptySetShowsNothing() {
        TempFolder empty;
        // The folder has no table, so the set is empty; no callback is given, since nothing can be
        // typed.
        auto smilies = CSmilies::Create({empty.Path()}, {});
        smilies->ShowSelector();
        // With no emoticons, ShowSelector leaves the window hidden.
        QVERIFY(!smilies->GetSelector()->isVisible());
    }
};

QTEST_MAIN(SelectorTest)
#include "selector_qtest.moc"
