/*
 * Exercises how commands and keys travel through the commander chain. Menu actions carry a command
 * number, CMenuCommands sends a triggered command to the commander of the focused widget, and each
 * commander passes what it does not know to its super. UpdateMenu asks that same chain for each
 * item's enabled state, check mark and text. Every Handler writes the commands it obeys into one
 * shared log, so each test compares that log with the expected sequence of who obeyed what.
 * CKeyCommands is checked the same way for keys the focused pane left unused, and the Mac Roman
 * helpers are checked for conversion, truncation and menu item naming.
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <set>
#include <string>
#include <vector>

#include "framework/CCommander.h"
#include "framework/CKeyCommands.h"
#include "framework/CMenuCommands.h"
#include "framework/MacRomanText.h"
#include "framework/MenuText.h"

namespace {

// One log entry: the name of the commander that obeyed, and the command it obeyed. The defaulted
// equality lets QCOMPARE compare whole logs at once.
struct Obeyed {
    std::string who;
    CommandT command;
    bool operator==(const Obeyed&) const = default;
};

// Obeys (and enables) the commands in its set and logs what it obeyed.
class Handler : public CCommander {
public:
    // The log is held by reference, so it must outlive the handler; each test declares it on the
    // stack before any commander.
    Handler(std::string name, std::set<CommandT> known, std::vector<Obeyed>& log, CCommander* super)
        : CCommander(super), fName(std::move(name)), fKnown(std::move(known)), fLog(log) {}

    // Takes a command that is in fKnown, or, when fTakesSynthetic is set, one that
    // IsSyntheticCommand recognises as a menu-and-item command. Anything else goes to
    // CCommander::ObeyCommand to travel further up the chain. menu and item are only out arguments
    // for that check.
    bool Obey(CommandT command, void* parameter) {
        ResIDT menu;
        int16_t item;
        if (!fKnown.count(command) && !(fTakesSynthetic && IsSyntheticCommand(command, menu, item)))
            return CCommander::ObeyCommand(command, parameter);
        fLog.push_back({fName, command});
        return true;
    }
    // Returns true when this handler answers for the command, and false so the caller falls back
    // to CCommander. The application's freeze command is answered before any other check, with a
    // check mark and a title that both follow fFrozen.
    bool Status(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                std::string& name) {
        ResIDT menu;
        int16_t item;
        if (command == kFreezeCommand && fName == "application") {
            enabled = true;
            usesMark = true;
            mark = fFrozen ? kCheckMark : kNoMark;
            name = fFrozen ? "Unfreeze Video" : "Freeze Video";
            return true;
        }
        // Decides which commands this handler answers for by the same rule that Obey uses.
        if (!fKnown.count(command) && !(fTakesSynthetic && IsSyntheticCommand(command, menu, item)))
            return false;
        // A known command is enabled unless it is also listed in fDisabled.
        enabled = !fDisabled.count(command);
        return true;
    }

    static constexpr CommandT kFreezeCommand = 10006;
    std::string fName;
    std::set<CommandT> fKnown;
    std::set<CommandT> fDisabled;  // known, but refused by FindCommandStatus
    std::vector<Obeyed>& fLog;
    // The window sets this, so that synthetic commands from the participants menu stop there.
    bool fTakesSynthetic = false;
    bool fFrozen = false;
};

// Connects CCommander's virtual hooks to Handler's logic. When Status declines a command, the base
// FindCommandStatus decides instead.
class AppCommander : public Handler {
public:
    using Handler::Handler;
    bool ObeyCommand(CommandT command, void* parameter) override {
        return Obey(command, parameter);
    }
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override {
        if (!Status(command, enabled, usesMark, mark, name))
            CCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
};

// A window and a text pane that are commanders, as the program's windows are.
class TestWindow : public QWidget, public AppCommander {
public:
    using AppCommander::AppCommander;
};
// Known only as "pane", this commander answers command 1000. Being a QLineEdit, it can take focus
// and typed text.
class TestPane : public QLineEdit, public AppCommander {
public:
    TestPane(QWidget* parent, std::vector<Obeyed>& log, CCommander* super)
        : QLineEdit(parent), AppCommander("pane", {1000}, log, super) {}
};

// Adds an item to the menu and tags it with a command number, so that CMenuCommands can route its
// trigger.
QAction* AddCommand(QMenu& menu, const char* text, CommandT command) {
    QAction* action = menu.addAction(text);
    CMenuCommands::SetCommand(action, command);
    return action;
}

// Builds a 256-byte Pascal string, with the length in byte 0 and the text after it. The input must
// be at most 255 bytes, because the length is cast to uint8_t.
std::vector<unsigned char> PString(std::string_view macRoman) {
    std::vector<unsigned char> p(256);
    p[0] = uint8_t(macRoman.size());
    std::copy(macRoman.begin(), macRoman.end(), p.begin() + 1);
    return p;
}

// Takes Escape (as the application does when Escape hides the program) and nothing else.
class EscapeTaker : public CCommander {
public:
    // Claims and counts Escape; every other key goes to the base class.
    bool HandleKeyPress(const CKeyPress& keyPress) override {
        if (keyPress.key != Qt::Key_Escape)
            return CCommander::HandleKeyPress(keyPress);
        ++fEscapes;
        return true;
    }
    int fEscapes = 0;
};

}  // namespace

class MenusTest : public QObject {
    Q_OBJECT

private slots:
    // Builds the chain pane, then window, then application, attaches two menus and triggers every
    // item while the pane has focus. The log then shows which link obeyed each command, and that
    // the unknown item and the disabled item reach nobody.
    void menuCommandsGoDownTheChainFromTheFocusedPane() {
        std::vector<Obeyed> log;
        AppCommander application("application", {10, 1028}, log, nullptr);
        application.fDisabled = {1028};  // like "while connected"
        TestWindow window("window", {10013}, log, &application);
        window.fTakesSynthetic = true;
        // The window owns the pane as its Qt parent, and the window is also the pane's super
        // commander.
        auto* pane = new TestPane(&window, log, &window);
        auto* other = new QLineEdit(&window);  // not a commander: its window takes over
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(pane);
        layout->addWidget(other);

        CMenuCommands commands(application);
        QMenu menu;
        // Each menu's ID forms the first part of the synthetic commands for its items: 128 here
        // and 134 for the participants menu.
        CMenuCommands::SetMenuID(&menu, 128);
        QAction* paste = AddCommand(menu, "Paste", 1000);
        QAction* details = AddCommand(menu, "Details", 10013);
        QAction* quit = AddCommand(menu, "Quit", 10);
        QAction* unknown = AddCommand(menu, "Unknown", 4242);
        // The application knows 1028 but has it in fDisabled, so triggering this item is expected
        // to log nothing.
        QAction* disabled = AddCommand(menu, "Message of the Day", 1028);
        QMenu participants;
        CMenuCommands::SetMenuID(&participants, 134);
        participants.addAction("alice");
        // The second item of menu 134 gets no command from AddCommand; its command is derived from
        // the menu and the position, as checked below.
        QAction* bob = participants.addAction("bob");
        commands.AttachMenu(&menu);
        commands.AttachMenu(&participants);

        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        pane->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane));
        // The target follows focus, and commands start from the focused pane.
        QCOMPARE(commands.GetTarget(), static_cast<CCommander*>(pane));

        for (QAction* action : {paste, details, quit, unknown, disabled, bob})
            action->trigger();
        // bob is the second item of menu 134, so its command is SyntheticCommand(134, 2). The
        // window takes that command because it alone has fTakesSynthetic set.
        const CommandT bobCommand = CCommander::SyntheticCommand(134, 2);
        QCOMPARE(CMenuCommands::GetCommand(bob), bobCommand);
        // Expected trace: the pane obeys 1000, 10013 passes the pane and the window takes it, and
        // 10 climbs to the application. 4242 is known nowhere and 1028 is disabled, so neither
        // appears.
        QCOMPARE(
            log,
            (std::vector<Obeyed>{
                {"pane", 1000}, {"window", 10013}, {"application", 10}, {"window", bobCommand}}));

        // Focus on a widget that is no commander: the chain starts at its window.
        log.clear();
        other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(other));
        // other is a plain QLineEdit and not a commander, so the chain starts at the window that
        // contains it.
        QCOMPARE(commands.GetTarget(), static_cast<CCommander*>(&window));
        paste->trigger();  // only the pane knows it: disabled from here
        quit->trigger();
        QCOMPARE(log, (std::vector<Obeyed>{{"application", 10}}));
    }

    // A key goes first to the focused widget. Only a key that widget ignores reaches CKeyCommands,
    // which offers it to the commander chain, here ending at EscapeTaker.
    void keysNoPaneTookGoDownTheChain() {
        std::vector<Obeyed> log;
        EscapeTaker application;
        TestWindow window("window", {}, log, &application);
        auto* pane = new TestPane(&window, log, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(pane);
        CKeyCommands keys(application);
        // Watching the window lets CKeyCommands see keys that the window's children did not take.
        keys.Watch(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        pane->setFocus();

        QTest::keyClick(pane, Qt::Key_A);  // the text pane takes it
        QCOMPARE(pane->text(), QStringLiteral("a"));
        QCOMPARE(application.fEscapes, 0);
        QTest::keyClick(pane, Qt::Key_Escape);  // the pane has no use for it
        QCOMPARE(application.fEscapes, 1);
        // Escape sent to the window itself also reaches the application.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(application.fEscapes, 2);
    }

    // UpdateMenu sets each item's enabled state, checkability, check and text from
    // FindCommandStatus, asked along the chain. Items without a command are left as they are.
    void menusAskTheChainHowTheirItemsLook() {
        std::vector<Obeyed> log;
        AppCommander application("application", {10, 1}, log, nullptr);
        CMenuCommands commands(application);
        QMenu menu;
        QAction* about = AddCommand(menu, "About", 1);
        menu.addSeparator();
        QAction* freeze = AddCommand(menu, "Freeze", Handler::kFreezeCommand);
        // This application does not know 1028, so the item is expected to come out disabled.
        QAction* motd = AddCommand(menu, "Message of the Day", 1028);
        QAction* plain = menu.addAction("no command, no menu ID");

        commands.UpdateMenu(&menu);
        QVERIFY(about->isEnabled());
        QVERIFY(!motd->isEnabled());
        QVERIFY(freeze->isCheckable());
        QVERIFY(!freeze->isChecked());
        QCOMPARE(freeze->text(), QStringLiteral("Freeze Video"));
        QVERIFY(plain->isEnabled());  // left alone
        QCOMPARE(CMenuCommands::GetCommand(plain), 0);

        // A change in the commander's state only shows in the menu at the next UpdateMenu call.
        application.fFrozen = true;
        commands.UpdateMenu(&menu);
        QVERIFY(freeze->isChecked());
        QCOMPARE(freeze->text(), QStringLiteral("Unfreeze Video"));

        // A menu with no ID set is found from itself by the ID 0.
        QCOMPARE(CMenuCommands::FindMenuByID(&menu, 0), &menu);
    }

    // Insertion at position 0 puts a name first, and a position past the end appends it. The other
    // calls number items from 1; out-of-range numbers such as 0, 4 and 7 compare as 0 or change
    // nothing.
    void participantMenusKeepNamesAsTheyAre() {
        QMenu menu;
        auto tom = PString("Tom & Jerry");
        auto cafe = PString("Caf\x8E");
        auto ann = PString("Ann");
        InsertMenuItemName(&menu, tom.data(), 0);   // first
        InsertMenuItemName(&menu, ann.data(), 0);   // before Tom
        InsertMenuItemName(&menu, cafe.data(), 9);  // past the end: appended
        QCOMPARE(menu.actions().size(), 3);
        QCOMPARE(menu.actions()[0]->text(), QStringLiteral("Ann"));
        // The ampersand is doubled so that Qt shows it as text rather than as a mnemonic marker.
        QCOMPARE(menu.actions()[1]->text(), QStringLiteral("Tom && Jerry"));  // no shortcut
        QCOMPARE(menu.actions()[2]->text(), QString::fromUtf8("Caf\u00E9"));

        auto tomLower = PString("TOM & jerry");
        auto cafeUpper = PString("CAF\x83");  // É
        auto zed = PString("Zed");
        // The comparison ignores case, accented letters included: item 2, "Tom & Jerry", equals
        // "TOM & jerry", and item 3 equals its upper-case form.
        QCOMPARE(CompareMenuItem(&menu, 2, tomLower.data()), 0);
        QCOMPARE(CompareMenuItem(&menu, 3, cafeUpper.data()), 0);
        QVERIFY(CompareMenuItem(&menu, 1, zed.data()) < 0);
        QVERIFY(CompareMenuItem(&menu, 2, ann.data()) > 0);
        QCOMPARE(CompareMenuItem(&menu, 4, zed.data()), 0);  // no such item
        QCOMPARE(CompareMenuItem(&menu, 0, zed.data()), 0);

        SetMenuItemName(&menu, 1, zed.data());
        QCOMPARE(menu.actions()[0]->text(), QStringLiteral("Zed"));
        SetMenuItemName(&menu, 7, zed.data());  // no such item: nothing happens
        QCOMPARE(menu.actions().size(), 3);
    }

    // Characters without a Mac Roman byte become one "?" each. This holds even for a character
    // outside the BMP, which takes two UTF-16 units.
    void textCrossesTheDisplayBoundaryInMacRoman() {
        QCOMPARE(MacRomanToQString("Caf\x8E \xDB"), QString::fromUtf8("Caf\u00E9 \u20AC"));
        // A separately typed accent is composed before it becomes one Mac Roman byte.
        QCOMPARE(QStringToMacRoman(QString::fromUtf8("Cafe\u0301")), std::string("Caf\x8E"));
        QCOMPARE(QStringToMacRoman(QString::fromUtf8("\u65E5 \U0001F600")), std::string("? ?"));

        unsigned char pstring[256];
        // A 300-character string is cut to 255 characters, the most that a length byte can hold.
        QStringToPString(QString(300, QLatin1Char('x')), pstring);
        QCOMPARE(int(pstring[0]), 255);
        QCOMPARE(PStringToQString(pstring), QString(255, QLatin1Char('x')));
        QStringToPString(QString(), pstring);
        QCOMPARE(int(pstring[0]), 0);
        // A null Pascal string reads as an empty QString.
        QCOMPARE(PStringToQString(nullptr), QString());
    }
};

QTEST_MAIN(MenusTest)
#include "menus_qtest.moc"
