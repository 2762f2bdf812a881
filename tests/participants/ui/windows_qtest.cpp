/*
 * Qt tests that drive the participant list window, its info window and the chat-target menus
 * against a roster fed by hand. Most tests build a Fixture, which wires a CClientList to a
 * CClientListWind and a CInfoWindow with in-memory settings and a recording commander. They then
 * feed it records from RecordOf or Record and check model rows and cells, menu actions, sort
 * buttons and info-window labels. A fake clock is installed in init and removed in cleanup, so
 * elapsed times and expiry move only through AdvanceMillis. The restore test instead reads and
 * writes real preference files under a temporary home.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CClock.h"
#include "framework/CMenuCommands.h"
#include "framework/FourCharCode.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/ClientCompare.h"
#include "participants/IParticipantVideo.h"
#include "participants/ui/CClientListModel.h"
#include "participants/ui/CClientListView.h"
#include "participants/ui/CClientListWind.h"
#include "participants/ui/CInfoWindow.h"
#include "participants/ui/CParticipantMenus.h"
#include "participants/ui/CParticipantWindowStores.h"
#include "participants/ui/IParticipantWindowSettings.h"
#include "settings/CPrefBlock.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"
#include "tests/support/Panes.h"
#include "tests/support/TempHome.h"

namespace {

// Window settings kept in memory. An empty optional means nothing is stored. Each Save writes into
// the same public field, so a test can read back what the window saved, or change extended and
// typing between checks.
class FakeWindowSettings : public IParticipantWindowSettings {
public:
    std::optional<uint32_t> sortOrder;
    std::optional<int> transparency;
    bool extended = false;
    bool typing = true;

    // Returning the field as it stands lets a test plant out-of-range or unusable values, such as
    // a transparency of 250 or an address order outside extended mode, and see how the windows
    // handle them.
    std::optional<uint32_t> LoadSortOrder() const override { return sortOrder; }
    void SaveSortOrder(uint32_t order) override { sortOrder = order; }
    std::optional<int> LoadInfoTransparency() const override { return transparency; }
    void SaveInfoTransparency(int value) override { transparency = value; }
    bool ExtendedMode() const override { return extended; }
    bool ShowTyping() const override { return typing; }
};

// Stands for the application: what the list passes up, with the name it carries.
class RecordingCommander : public CCommander {
public:
    std::vector<std::pair<CommandT, std::string>> obeyed;

    // The parameter is read as a length-prefixed string: the first byte gives the count and the
    // bytes after it are the characters. A null parameter records an empty name, as the info
    // command 1024 does in the right-click test. It always returns true, so every command is taken
    // as handled.
    bool ObeyCommand(CommandT command, void* parameter) override {
        std::string name;
        if (parameter) {
            const auto* prefixed = static_cast<const unsigned char*>(parameter);
            // For example, the bytes {5,'a','l','i','c','e'} give "alice". The length byte limits
            // the copy, so no terminator is needed.
            name.assign(reinterpret_cast<const char*>(prefixed + 1), prefixed[0]);
        }
        obeyed.emplace_back(command, name);
        return true;
    }
};

// Records what the list asks of the video windows.
struct RecordingVideo : IParticipantVideo {
    // Calls in the order they were made, as "show <name>", "hide <name>" or "all <flag>", so a
    // test can compare the whole sequence at once.
    QStringList calls;
    void ShowVideo(CClient& client) override {
        calls << "show " + QString::fromStdString(std::string(client.GetUserName()));
    }
    void HideVideo(CClient& client) override {
        calls << "hide " + QString::fromStdString(std::string(client.GetUserName()));
    }
    // The bool goes through QString::arg as a number, so hiding all windows is recorded as "all
    // 0".
    void ShowAllVideo(bool show) override { calls << QStringLiteral("all %1").arg(show); }
};

struct Participant {
    const char* from;
    const char* name;
    std::string version = "Test 1.0";
    bool wantsVideo = false;
    ratereportdata_t rates{};
    bool acceptsClosure = true;
    // Tests that rename a participant send a record with 2 or more here, after the first record's
    // 1.
    uint32_t recordVersion = 1;
    uint8_t sendMode = 0;
    bool typing = false;
};

// Builds one open-continue record as sent from p.from. The record lists another participant only
// when wantsVideo or typing is set. Without either, the entry list is empty.
std::vector<uint8_t> RecordOf(const Participant& p) {
    oc_build_t build;
    build.source.publicAddress = Addr(p.from);
    build.source.localPort = 7648;
    build.version = p.recordVersion;
    build.nickname = p.name;
    build.versionText = p.version;
    build.rateReport = p.rates;
    build.sendMode = p.sendMode;
    std::vector<clientinfo_t> entries;
    // The single entry is about 10.9.9.9. Its flags are 0x0F, with kInfoTyping added when typing,
    // and wantsVideo goes in as 0 or 1. The sort tests count carol, who sets wantsVideo, as
    // watching us.
    if (p.wantsVideo || p.typing)
        entries.push_back(clientinfo_t{Addr("10.9.9.9"),
                                       uint8_t(0x0F | (p.typing ? kInfoTyping : 0)), 7,
                                       uint8_t(p.wantsVideo), 1, 0, 0});
    build.entries = entries;
    // The buffer starts at 2048 bytes and is cut to the length BuildOpenContinue reports it wrote.
    std::vector<uint8_t> record(2048);
    record.resize(BuildOpenContinue(build, record));
    // The capability bit is cleared after building, in the finished bytes. bob in the menu test is
    // built this way, and his "Ask to Close My Video" item is disabled.
    if (!p.acceptsClosure)
        record[kOCCapabilities] &= uint8_t(~kCapCloseVideo);
    return record;
}

}  // namespace

// Each private slot is one test. Qt Test runs init before each slot and cleanup after it.
class ParticipantWindowsTest : public QObject {
    Q_OBJECT

private:
    // One roster fed by hand, shown in a list window with its info window.
    struct Fixture {
        // Members are initialised in declaration order: context, app, info, list, then roster.
        // info must exist before list, which takes its address. The roster is hooked to the list's
        // observer and attached only in the body, once all members exist.
        explicit Fixture(FakeWindowSettings& settings)
            : info(&app, settings), list(&app, settings, &info) {
            roster.SetObserver(&list.RosterObserver());
            list.AttachRoster(&roster, "Test Reflector");
        }
        // Detaching here runs before any member is destroyed. The roster is declared last and so
        // is destroyed first, and without this the list would still point at it.
        ~Fixture() { list.AttachRoster(nullptr, {}); }

        // Returns the client found at the record's source address. The pointer can be kept across
        // later records from the same address, as the selection test does after a rename.
        CClient* Join(const Participant& p) {
            roster.UpdateClient(RecordOf(p));
            return roster.FindClient(Addr(p.from), false);
        }
        QStringList Rows() const {
            QStringList names;
            // Model() is reached through const_cast so that Rows can stay const while Cell uses
            // the non-const accessor.
            const CClientListModel& model = const_cast<CClientListWind&>(list).Model();
            for (int row = 0; row < model.rowCount(); ++row)
                names << model.data(model.index(row, CClientListModel::kName), Qt::DisplayRole)
                             .toString();
            return names;
        }
        QString Cell(int row, int column) {
            CClientListModel& model = list.Model();
            return model.data(model.index(row, column), Qt::DisplayRole).toString();
        }
        // The array reference takes a four-character literal with its terminator, such as "SVER",
        // and clicks the sort button with that pane ID.
        void ClickSort(const char (&code)[5]) { Pane<QRadioButton>(&list, code)->click(); }

        FakeRosterContext context;
        RecordingCommander app;
        CInfoWindow info;
        CClientListWind list;
        CClientList roster{context};
    };

    // Installed as the global clock by init, so join times, the time column and expiry all read
    // it.
    CFakeClock fClock;
    // Gives the restore test a directory for its property list and legacy settings files.
    TempHome fHome;

private slots:
    void init() { SetClock(&fClock); }
    void cleanup() { SetClock(nullptr); }

    // Names are sorted by default. "<b>carol</b>" comes first because '<' sorts before any letter,
    // and her name is shown as text, not markup. Only the first line of her version "Other
    // 2.0\nmore" appears in the version cell.
    void rowsFollowParticipantsJoiningChangingAndLeaving() {
        FakeWindowSettings settings;
        Fixture f(settings);
        f.Join({"10.0.0.2", "bob"});
        f.Join({"10.0.0.1", "alice"});
        f.Join({"10.0.0.3", "<b>carol</b>", "Other 2.0\nmore"});
        QCOMPARE(f.Rows(), (QStringList{"<b>carol</b>", "alice", "bob"}));
        // The title count is checked only after DoSpendTime, which is where the window refreshes
        // its title.
        f.list.DoSpendTime();
        QCOMPARE(f.list.windowTitle(), QStringLiteral("Test Reflector (3)"));
        // Without extended mode the address column is hidden and reads "-".
        QVERIFY(f.list.ListView().isColumnHidden(CClientListModel::kAddress));
        QCOMPARE(f.Cell(1, CClientListModel::kAddress), QStringLiteral("-"));
        QCOMPARE(f.Cell(0, CClientListModel::kVersion), QStringLiteral("Other 2.0"));
        QCOMPARE(f.Cell(0, CClientListModel::kTime), QStringLiteral("0:00:00"));
        // 3,725,000 ms is 3,725 s, which is 1 h 2 min 5 s, shown as "1:02:05".
        fClock.AdvanceMillis(3'725'000);
        f.list.DoSpendTime();
        QCOMPARE(f.Cell(0, CClientListModel::kTime), QStringLiteral("1:02:05"));

        // bob renames himself and takes his new place; his version shows.
        f.Join({"10.0.0.2", "aaron", "Client 3.1", false, {}, true, 2});
        QCOMPARE(f.Rows(), (QStringList{"<b>carol</b>", "aaron", "alice"}));
        QCOMPARE(f.Cell(1, CClientListModel::kVersion), QStringLiteral("Client 3.1"));

        // A close record takes its row; silence takes the others.
        f.roster.UpdateClient(Record({"10.0.0.1", "alice", 1, kMessageClose}));
        QCOMPARE(f.Rows(), (QStringList{"<b>carol</b>", "aaron"}));
        f.list.DoSpendTime();
        QCOMPARE(f.list.windowTitle(), QStringLiteral("Test Reflector (2)"));
        // Nothing changes until ExpirePass runs. After 31 s with no records from either, both
        // remaining rows are removed.
        fClock.AdvanceMillis(31'000);
        f.roster.ExpirePass();
        QCOMPARE(f.Rows(), QStringList{});

        // The typing mark shows only while the preference is on.
        Participant typist{"10.0.0.6", "fay"};
        typist.typing = true;
        f.Join(typist);
        QCOMPARE(f.Cell(0, CClientListModel::kType), QStringLiteral("…"));
        // No record arrives after the setting changes, yet the cell empties, so ShowTyping is read
        // each time the cell is read.
        settings.typing = false;
        QCOMPARE(f.Cell(0, CClientListModel::kType), QString());
        // fay is closed so that dave is the only row when the detach is checked.
        f.roster.UpdateClient(Record({"10.0.0.6", "fay", 1, kMessageClose}));

        // Detached, the list is empty and the roster keeps no view.
        f.Join({"10.0.0.4", "dave"});
        f.list.AttachRoster(nullptr, {});
        QCOMPARE(f.Rows(), QStringList{});
        // This record reaches only the roster. The detached list gets no row from it.
        f.roster.UpdateClient(RecordOf({"10.0.0.5", "erin"}));
        QCOMPARE(f.Rows(), QStringList{});
    }

    // carol joins at 0 s with no version and wants video, alice at 10 s and bob at 20 s. Addresses
    // run bob .1, carol .2, alice .3. bob has codec h263, alice mjpa and carol none. Only bob is
    // filtered. So the codec order puts carol's empty codec first, time puts the latest arrival
    // bob first, and version puts carol's empty version before "A 1.0" and "B 2.0".
    void eachSortOrder_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("order");
        // carol joined first and sends no version; bob's chat is filtered; carol watches
        // us; the addresses run bob, carol, alice.
        QTest::newRow("name") << "SNAM" << QStringList{"alice", "bob", "carol"};
        QTest::newRow("address") << "SADD" << QStringList{"bob", "carol", "alice"};
        QTest::newRow("codec") << "SCOD" << QStringList{"carol", "bob", "alice"};
        QTest::newRow("viewers") << "SVIW" << QStringList{"carol", "alice", "bob"};
        QTest::newRow("time") << "ELAP" << QStringList{"bob", "alice", "carol"};
        QTest::newRow("version") << "SVER" << QStringList{"carol", "alice", "bob"};
        QTest::newRow("filtered") << "Sfil" << QStringList{"bob", "alice", "carol"};
    }

    // For each row of data, clicks that order's button and checks the button state, the window's
    // order, the stored setting and the resulting rows.
    void eachSortOrder() {
        QFETCH(QString, code);
        QFETCH(QStringList, order);
        FakeWindowSettings settings;
        // Extended mode makes the address button available, so the "SADD" row can be clicked.
        settings.extended = true;
        Fixture f(settings);
        f.context.filtered.insert("bob");
        f.Join({"10.0.0.2", "carol", "", true});
        fClock.AdvanceMillis(10'000);
        // Only alice and bob are joined in video send mode. Their codecs are then set by hand, and
        // carol keeps none.
        CClient* alice = f.Join({"10.0.0.3", "alice", "A 1.0", false, {}, true, 1, kSendModeVideo});
        fClock.AdvanceMillis(10'000);
        CClient* bob = f.Join({"10.0.0.1", "bob", "B 2.0", false, {}, true, 1, kSendModeVideo});
        // Codecs as the video descriptions would set them.
        bob->SetVideoCodec(FourCC("h263"));
        alice->SetVideoCodec(FourCC("mjpa"));
        // The filter set was changed directly, so the roster is told to re-read it before the
        // filtered order is checked.
        f.roster.ChatFilterChanged();

        const QByteArray id = code.toLatin1();
        QRadioButton* button = FindPaneByID<QRadioButton>(&f.list, FourCharCodeFromText(id.data()));
        QVERIFY(button);
        // Start from another order, so that every case is a change of order.
        f.list.SetSortOrder(code == "SNAM" ? kSortAddress : kSortName);
        button->click();
        QVERIFY(button->isChecked());
        QCOMPARE(f.list.GetSortOrder(), FourCharCodeFromText(id.data()));
        // Clicking a button also saves the order through the settings, read back here as a
        // four-character code.
        QCOMPARE(settings.sortOrder.value_or(0), FourCharCodeFromText(id.data()));
        QCOMPARE(f.Rows(), order);
    }

    // A stored address order with extended mode off: the address button is hidden, and the window
    // uses the name order and checks its button.
    void addressOrderOnlyInExtendedMode() {
        FakeWindowSettings settings;
        settings.sortOrder = kSortAddress;
        Fixture f(settings);
        QVERIFY(!Pane<QRadioButton>(&f.list, "SADD")->isVisibleTo(&f.list));
        // A stored address order falls back to names when addresses are not shown.
        QCOMPARE(f.list.GetSortOrder(), kSortName);
        QVERIFY(Pane<QRadioButton>(&f.list, "SNAM")->isChecked());
    }

    // The selection is held by client, not by row. It survives three re-sorts, a rename that moves
    // bob to the top, and a newcomer "aa" sorted above him.
    void selectionKeptAcrossResortAndMoves() {
        FakeWindowSettings settings;
        Fixture f(settings);
        f.Join({"10.0.0.1", "alice"});
        CClient* bob = f.Join({"10.0.0.2", "bob", "Z 9"});
        f.Join({"10.0.0.3", "carol", "A 1"});
        // Selecting by client pointer puts the selection on bob's row, whichever position it
        // holds.
        f.list.ListView().SelectClient(bob);
        QCOMPARE(f.list.ListView().GetSelectedClient(), bob);

        f.ClickSort("SVER");
        QCOMPARE(f.Rows(), (QStringList{"carol", "alice", "bob"}));
        QCOMPARE(f.list.ListView().GetSelectedClient(), bob);
        f.ClickSort("ELAP");
        QCOMPARE(f.list.ListView().GetSelectedClient(), bob);
        f.ClickSort("SNAM");
        // Moved by a rename, and pushed down by a newcomer, bob stays selected.
        f.Join({"10.0.0.2", "aaron", "Z 9", false, {}, true, 2});
        QCOMPARE(f.Rows(), (QStringList{"aaron", "alice", "carol"}));
        f.Join({"10.0.0.4", "aa"});
        QCOMPARE(f.list.ListView().GetSelectedClient(), bob);
        // The selected participant leaving leaves no selection.
        f.roster.UpdateClient(Record({"10.0.0.2", "aaron", 3, kMessageClose}));
        QCOMPARE(f.list.ListView().GetSelectedClient(), static_cast<CClient*>(nullptr));
    }

    // Three scopes each build the stores and a window from scratch, so only what reached the files
    // carries over. Each scope's objects are destroyed before the next one opens the same paths.
    void sortOrderRestoredAtNextStart() {
        const std::string plist = fHome.Root() + "/sort.plist";
        const CPrefBlock preferences;
        const std::string legacyPath = fHome.Root() + "/Settings";
        {
            CPrefStore store(plist);
            CPreferences legacy(legacyPath);
            CParticipantWindowStores stores(store, legacy, preferences);
            RecordingCommander app;
            CClientListWind list(&app, stores, nullptr);
            QCOMPARE(list.GetSortOrder(), kSortName);  // nothing stored yet
            Pane<QRadioButton>(&list, "SVER")->click();
            // The clicked order is written out, and Sync is expected to return 0, before the store
            // goes out of scope.
            QCOMPARE(store.Sync(), 0);
        }
        {
            CPrefStore store(plist);
            CPreferences legacy(legacyPath);
            CParticipantWindowStores stores(store, legacy, preferences);
            RecordingCommander app;
            CClientListWind list(&app, stores, nullptr);
            QCOMPARE(list.GetSortOrder(), kSortVersion);
            QVERIFY(Pane<QRadioButton>(&list, "SVER")->isChecked());
            // A roster shown later is sorted that way.
            FakeRosterContext context;
            CClientList roster(context);
            list.AttachRoster(&roster, "R");
            // Attaching a roster passes the window's restored order on to the roster.
            QCOMPARE(roster.GetSortOrder(), kSortVersion);
            list.AttachRoster(nullptr, {});
        }
        {
            // Without the property list, the legacy settings file still has it.
            CPrefStore store(fHome.Root() + "/empty.plist");
            // The third store points at a property list that was never written. kSortVersion can
            // then come only from the legacy settings at legacyPath, which the first scope also
            // wrote.
            CPreferences legacy(legacyPath);
            CParticipantWindowStores stores(store, legacy, preferences);
            RecordingCommander app;
            CClientListWind list(&app, stores, nullptr);
            QCOMPARE(list.GetSortOrder(), kSortVersion);
        }
    }

    // alice accepts closure of our video and bob does not. The menu is rebuilt whenever a state it
    // shows changes, because an existing menu keeps the texts it was built with.
    void clientMenuItemsAndEnabling() {
        FakeWindowSettings settings;
        Fixture f(settings);
        CClient* alice = f.Join({"10.0.0.1", "alice"});
        CClient* bob = f.Join({"10.0.0.2", "bob", "T", false, {}, false});
        CClientListView& view = f.list.ListView();

        std::unique_ptr<QMenu> menu = view.BuildClientMenu(*alice);
        QList<QAction*> items = menu->actions();
        // Five items outside extended mode. The extended-mode test sees six, the sixth being the
        // address.
        QCOMPARE(items.size(), 5);  // no address item outside extended mode
        QCOMPARE(CMenuCommands::GetMenuID(menu.get()), ResIDT(132));
        // The video item needs the program's video windows.
        QCOMPARE(CMenuCommands::GetCommand(items[0]), CommandT(11000));
        QCOMPARE(items[0]->text(), QStringLiteral("Show Video"));
        // The video item stays disabled until the view has a video target. It reads "Hide Video"
        // once the participant has a window.
        QVERIFY(!items[0]->isEnabled());
        RecordingVideo video;
        view.SetVideo(&video);
        QVERIFY(view.BuildClientMenu(*alice)->actions()[0]->isEnabled());
        alice->SetHasVideoWindow(true);
        QCOMPARE(view.BuildClientMenu(*alice)->actions()[0]->text(), QStringLiteral("Hide Video"));
        alice->SetHasVideoWindow(false);
        // Both are reset before the checks below, which still read items taken from the first
        // menu.
        view.SetVideo(nullptr);
        QCOMPARE(items[3]->text(), QStringLiteral("Filter Chat"));
        QVERIFY(items[4]->isEnabled());
        QCOMPARE(items[4]->text(), QStringLiteral("Ask to Close My Video"));
        // Filtered, and asked to close our video: the toggled texts.
        f.context.filtered.insert("alice");
        // DoCloseMyVid toggles. The second call below restores the original state for the later
        // checks.
        alice->DoCloseMyVid();
        // Assigning the new menu deletes the old one, so items is refilled from the new menu
        // before it is read.
        items = (menu = view.BuildClientMenu(*alice))->actions();
        QCOMPARE(items[3]->text(), QStringLiteral("Unfilter Chat"));
        QCOMPARE(items[4]->text(), QStringLiteral("Let See My Video Again"));
        alice->DoCloseMyVid();
        // A participant that does not honour the request cannot be asked.
        items = (menu = view.BuildClientMenu(*bob))->actions();
        QVERIFY(!items[4]->isEnabled());

        // Without a selection the participant's commands are off; with one, on as it allows.
        bool enabled = true, usesMark = false;
        uint16_t mark = 0;
        std::string name;
        view.clearSelection();
        for (CommandT command : {11000, 11002, 11004, 11008}) {
            enabled = true;
            view.FindCommandStatus(command, enabled, usesMark, mark, name);
            QVERIFY2(!enabled, qPrintable(QString::number(command)));
        }
        view.SelectClient(bob);
        // For bob, who does not accept closure, 11008 stays off while 11004 is on.
        view.FindCommandStatus(11008, enabled, usesMark, mark, name);
        QVERIFY(!enabled);
        view.FindCommandStatus(11004, enabled, usesMark, mark, name);
        QVERIFY(enabled);
    }

    // The list opens and closes video windows through the program's video: item 1 of menu
    // 132 toggles, Return, Enter and a double-click show, 'VIDS' shows or hides all.
    void videoCommandsReachTheVideoWindows() {
        FakeWindowSettings settings;
        Fixture f(settings);
        CClient* alice = f.Join({"10.0.0.1", "alice"});
        CClientListView& view = f.list.ListView();
        RecordingVideo video;
        f.list.SetVideo(&video);
        view.SelectClient(alice);
        QVERIFY(view.ObeyCommand(11000, nullptr));
        alice->SetHasVideoWindow(true);
        // The window flag is set by hand, so this second 11000 becomes a hide. Return and Enter
        // later still show, whatever the flag.
        QVERIFY(view.ObeyCommand(11000, nullptr));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(video.calls.size(), 3);
        QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(video.calls.size(), 4);
        const QRect row = view.visualRect(f.list.Model().index(0, 0));
        // The second press of a double-click comes as a double-click event.
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, row.center());
        view.ShowAllClients(false);
        QCOMPARE(video.calls, (QStringList{"show alice", "hide alice", "show alice", "show alice",
                                           "show alice", "all 0"}));
        // No selection: Return shows nobody.
        view.clearSelection();
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(video.calls.size(), 6);
        // The video target is cleared before RecordingVideo, declared after the fixture, is
        // destroyed at the end of the test.
        f.list.SetVideo(nullptr);
    }

    void extendedModeShowsAddresses() {
        FakeWindowSettings settings;
        settings.extended = true;
        Fixture f(settings);
        CClient* alice = f.Join({"10.0.0.1", "alice"});
        QVERIFY(!f.list.ListView().isColumnHidden(CClientListModel::kAddress));
        QCOMPARE(f.Cell(0, CClientListModel::kAddress), QStringLiteral("10.0.0.1"));
        std::unique_ptr<QMenu> menu = f.list.ListView().BuildClientMenu(*alice);
        QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 6);
        // In extended mode the sixth item shows the participant's address and is disabled.
        QVERIFY(items[5]->text().contains("10.0.0.1"));
        QVERIFY(!items[5]->isEnabled());
    }

    void controlClickAndRightClickOpenTheMenu() {
        FakeWindowSettings settings;
        Fixture f(settings);
        // The window is sized and shown so that visualRect returns real geometry and the point
        // near the viewport's bottom lies below both rows.
        f.list.resize(500, 300);
        f.list.show();
        CClient* alice = f.Join({"10.0.0.1", "alice"});
        f.Join({"10.0.0.2", "bob"});
        CClientListView& view = f.list.ListView();
        int menus = 0;
        QString choose;
        // Replaces the popup with a function that counts each menu and returns the action whose
        // text equals choose, or null when none does.
        view.SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            ++menus;
            for (QAction* action : menu.actions()) {
                if (action->text() == choose)
                    return action;
            }
            return nullptr;
        });
        const QPoint aliceRow = view.visualRect(f.list.Model().index(0, 0)).center();
        const QPoint empty(5, view.viewport()->height() - 3);

        // On an empty part of the list, no menu.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, empty);
        // A control-click off any row opens no menu and changes nothing.
        QCOMPARE(menus, 0);

        // Control-click: the row is selected and its menu obeyed.
        choose = "Ask to Close My Video";
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, aliceRow);
        QCOMPARE(menus, 1);
        QCOMPARE(view.GetSelectedClient(), alice);
        // The chosen close request is handled on the client and sets the close-video flag in our
        // entry for alice. It is not passed up to the commander.
        QVERIFY(alice->GetCloseMyVideo());
        QVERIFY(alice->GetClientInfo().flags & kInfoCloseVideo);

        // Right-click: the filter and chat items go up with the name, info as 1024.
        for (const char* item : {"Filter Chat", "Chat &Privately", "Participant &Info"}) {
            choose = item;
            QContextMenuEvent event(QContextMenuEvent::Mouse, aliceRow,
                                    view.viewport()->mapToGlobal(aliceRow));
            // Each context-menu event opens one menu, so three items here plus the control-click
            // make four menus.
            QApplication::sendEvent(view.viewport(), &event);
        }
        QCOMPARE(menus, 4);
        using Obeyed = std::vector<std::pair<CommandT, std::string>>;
        // The filter and chat items carry alice's name up as a length-prefixed string. The info
        // command goes up as 1024 without a name.
        QCOMPARE(f.app.obeyed, (Obeyed{{11004, "alice"}, {11002, "alice"}, {1024, ""}}));
    }

    // The measured receive rate of 900 is shown as 500, both on the bar and in its label. A
    // maximum of 0 for sending still gives a bar with a range: in QProgressBar, equal minimum and
    // maximum show a busy indicator.
    void infoWindowBarsAreClamped() {
        FakeWindowSettings settings;
        Fixture f(settings);
        ratereportdata_t rates{};
        rates.max_recv = 500;
        rates.measured_recv = 900;  // above its maximum
        rates.max_send = 0;
        rates.measured_send = 100;  // and a maximum of nothing
        CClient* alice = f.Join({"10.0.0.1", "alice", "T", false, rates});
        f.info.ShowPanel(CInfoWindow::kPanelRates);
        f.list.ListView().SelectClient(alice);
        // Hidden, the window computes nothing.
        f.info.ShowClientInfo();
        QCOMPARE(Pane<QLabel>(&f.info, "USR2")->text(), QString());

        f.info.show();
        f.info.ShowClientInfo();
        QCOMPARE(Pane<QLabel>(&f.info, "USR2")->text(), QStringLiteral("alice"));
        auto* rx = Pane<QProgressBar>(&f.info, "RXRT");
        QCOMPARE(rx->value(), 500);
        QCOMPARE(rx->maximum(), 500);
        QCOMPARE(Pane<QLabel>(&f.info, "RXCR")->text(), QStringLiteral("500"));
        QCOMPARE(Pane<QLabel>(&f.info, "RXMX")->text(), QStringLiteral("500"));
        auto* tx = Pane<QProgressBar>(&f.info, "TXRT");
        QCOMPARE(tx->value(), 0);
        QVERIFY(tx->maximum() > tx->minimum());  // empty, not Qt's "busy" bar
        QCOMPARE(Pane<QLabel>(&f.info, "TXCR")->text(), QStringLiteral("0"));

        // The selection gone, the participant's figures go.
        f.list.ListView().clearSelection();
        QCOMPARE(Pane<QLabel>(&f.info, "USR2")->text(), QString());
        QCOMPARE(rx->value(), 0);
    }

    // Session rates are taken from the counter change since the previous ShowConnStats, divided by
    // the elapsed milliseconds given.
    void infoWindowFigures() {
        FakeWindowSettings settings;
        Fixture f(settings);
        f.info.show();
        CClient* alice = f.Join({"10.0.0.1", "alice", "Client 1\nsecond line"});
        f.list.ListView().SelectClient(alice);
        QCOMPARE(Pane<QLabel>(&f.info, "USER")->text(), QStringLiteral("alice"));
        QCOMPARE(Pane<QLabel>(&f.info, "ADDR")->text(), QStringLiteral("-"));
        QVERIFY(Pane<QLabel>(&f.info, "DESC")->text().contains("second line"));
        f.info.ShowPanel(CInfoWindow::kPanelReception);
        QCOMPARE(Pane<QLabel>(&f.info, "USR3")->text(), QStringLiteral("alice"));
        // With nothing expected and nothing received, the loss reads "0.00".
        QCOMPARE(Pane<QLabel>(&f.info, "PLRX")->text(), QStringLiteral("0.00"));  // 0 of 0

        // The session panel: rates per second since the previous refresh.
        conn_stats_t stats;
        stats.description = "Test Reflector";
        stats.reflectorAddress = Addr("127.0.0.1");
        stats.counters.recvBytes = 1000;
        stats.counters.recvPackets = 10;
        stats.refusedParticipants = 3;
        stats.counters.droppedFrames = 12;
        f.info.ShowPanel(CInfoWindow::kPanelSession);
        f.info.ShowConnStats(stats, 10'000);
        // 125,000 bytes in 1,000 ms is 1,000,000 bits per second, shown as "1000.00". 100 packets
        // in that second show as "100.00".
        stats.counters.recvBytes += 125'000;  // 1 Mbit in a second
        stats.counters.recvPackets += 100;
        f.info.ShowConnStats(stats, 11'000);
        QCOMPARE(Pane<QLabel>(&f.info, "CONN")->text(), QStringLiteral("Test Reflector"));
        QCOMPARE(Pane<QLabel>(&f.info, "CADD")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(Pane<QLabel>(&f.info, "RxRT")->text(), QStringLiteral("1000.00"));
        QCOMPARE(Pane<QLabel>(&f.info, "RxPS")->text(), QStringLiteral("100.00"));
        // A quiet session: one datagram in three seconds, not "0"; wrapped counters step on.
        stats.counters.recvPackets += 1;
        stats.counters.sentBytes = 0xFFFFFF00u;
        // One packet over the 3,000 ms since the last call shows as "0.33", kept to two decimals.
        f.info.ShowConnStats(stats, 14'000);
        QCOMPARE(Pane<QLabel>(&f.info, "RxPS")->text(), QStringLiteral("0.33"));
        // The counters are unsigned: 0x100 minus 0xFFFFFF00 wraps to 0x200, which is 512 bytes.
        // Over 1,000 ms that is 4,096 bits, shown as "4.10".
        stats.counters.sentBytes = 0x100;  // 512 bytes later, past the wrap
        f.info.ShowConnStats(stats, 15'000);
        QCOMPARE(Pane<QLabel>(&f.info, "TxRT")->text(), QStringLiteral("4.10"));
        // DROP shows refusedParticipants and VDRP shows the dropped-frame counter, as plain
        // counts.
        QCOMPARE(Pane<QLabel>(&f.info, "DROP")->text(), QStringLiteral("3"));
        QCOMPARE(Pane<QLabel>(&f.info, "VDRP")->text(), QStringLiteral("12"));
        f.info.ClearConnStats();
        QCOMPARE(Pane<QLabel>(&f.info, "CONN")->text(), QString());
    }

    // Every visible control that takes Tab focus, in both windows, must have a non-empty
    // accessible name. A failure reports the control's class name.
    void everyControlNamedReachedByTabAndRowsExposed() {
        FakeWindowSettings settings;
        Fixture f(settings);
        f.Join({"10.0.0.1", "alice"});
        for (QWidget* window : {static_cast<QWidget*>(&f.list), static_cast<QWidget*>(&f.info)}) {
            window->show();
            for (QWidget* control : window->findChildren<QWidget*>()) {
                if (!control->isVisibleTo(window) || !(control->focusPolicy() & Qt::TabFocus))
                    continue;
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
                QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(),
                         control->metaObject()->className());
            }
        }
        // Tab leaves the list for the sort buttons, and comes back.
        QApplication::setActiveWindow(&f.list);
        f.list.ListView().setFocus();
        QTest::keyClick(&f.list.ListView(), Qt::Key_Tab);
        // One Tab from the list lands on a sort button, and the next Tab returns to the list.
        QVERIFY(qobject_cast<QRadioButton*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&f.list.ListView()));
        // A screen reader reads the rows cell by cell.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&f.list.ListView());
        QVERIFY(table && table->tableInterface());
        QAccessibleInterface* cell = table->tableInterface()->cellAt(0, CClientListModel::kName);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("alice"));
        QAccessibleInterface* mark = table->tableInterface()->cellAt(0, CClientListModel::kChat);
        // The chat column's cell is read as the words "Chat shown", not as a bare mark.
        QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Chat shown"));
    }

    // Each participant's name is added to both menus after their own items and a separator. NameAt
    // counts items from 1: items 1 and 2 are the menus' own, 3 is the separator, and names start
    // at 4.
    void chatTargetMenusListParticipants() {
        QMenu first, second;
        // menus is declared before the roster, so it is destroyed after the roster's final
        // reports.
        CParticipantMenus menus;  // outlives the roster, which reports its last records
        FakeRosterContext context;
        CClientList roster(context);
        roster.SetObserver(&menus);
        for (QMenu* menu : {&first, &second}) {
            menu->addAction(QStringLiteral("Chat Font…"));
            menu->addAction(QStringLiteral("Chat Filter…"));
        }
        menus.AddMenu(&first);
        roster.UpdateClient(RecordOf({"10.0.0.3", "carol"}));
        roster.UpdateClient(RecordOf({"10.0.0.1", "R&D"}));
        // The second menu is added after two names are known and receives them at once.
        menus.AddMenu(&second);  // a menu bar made later gets the names so far
        roster.UpdateClient(RecordOf({"10.0.0.2", "bob"}));
        auto texts = [](QMenu& menu) {
            QStringList items;
            for (QAction* action : menu.actions())
                items << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return items;
        };
        // Names sorted after the menu's own items, '&' shown as itself.
        const QStringList expected{"Chat Font…", "Chat Filter…", "-", "bob", "carol", "R&&D"};
        QCOMPARE(texts(first), expected);
        QCOMPARE(texts(second), expected);
        QCOMPARE(menus.NameAt(4).value_or(""), std::string("bob"));
        QCOMPARE(menus.NameAt(6).value_or(""), std::string("R&D"));
        // Item 2 is one of the menu's own items and item 7 is past the last name, so neither has a
        // name.
        QVERIFY(!menus.NameAt(2));
        QVERIFY(!menus.NameAt(7));

        // A new name moves its item; leaving takes it.
        Participant renamed{"10.0.0.2", "zed"};
        renamed.recordVersion = 2;
        // bob, renamed "zed" with record version 2, moves to the end. carol's close removes her
        // item, so "zed" is now item 5.
        roster.UpdateClient(RecordOf(renamed));
        roster.UpdateClient(Record({"10.0.0.3", "carol", 1, kMessageClose}));
        const QStringList after{"Chat Font…", "Chat Filter…", "-", "R&&D", "zed"};
        QCOMPARE(texts(first), after);
        QCOMPARE(texts(second), after);
        QCOMPARE(menus.NameAt(5).value_or(""), std::string("zed"));
    }

    void infoWindowTransparency() {
        FakeWindowSettings settings;
        // 250 is beyond kMaxTransparency and is read back as the maximum.
        settings.transparency = 250;  // stored out of range
        RecordingCommander app;
        CInfoWindow info(&app, settings);
        QCOMPARE(info.GetTransparency(), CInfoWindow::kMaxTransparency);
        auto* slider = Pane<QSlider>(&info, "TRNS");
        slider->setValue(40);
        QCOMPARE(info.GetTransparency(), 40);
        QCOMPARE(settings.transparency.value_or(-1), 40);
        // A transparency of 40 gives a window opacity of 0.6. Moving the slider also saves 40 to
        // the settings.
        QCOMPARE(info.windowOpacity(), 0.6);
    }
};

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ParticipantWindowsTest)
#include "windows_qtest.moc"
