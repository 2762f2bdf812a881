/*
 * Exercises CChatInput through real key and mouse events: sending with Return, Tab completion
 * against the host's roster, the guarded 'name>>' prefix of a private addressee, Escape, the
 * warning dialog for an addressee who has left, the typing indicator kept in CTypingState,
 * spelling marks and paste. initTestCase installs the test clock and registers the chat dialogs,
 * then replaces the CMisGeekDialog factory with one that answers by itself. init rebuilds the host
 * state, resets typing and creates a fresh input linked to the host and the dialog registry;
 * cleanup destroys it. Time-driven behaviour advances fClock and calls DoSpendTime by hand, so no
 * test depends on wall time.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "ChatFakes.h"
#include "chat/ui/CChatInput.h"
#include "chat/ui/CMisGeekDialog.h"
#include "chat/ui/CTypingState.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogBox.h"
#include "framework/CWindowRegistry.h"

// The chat input: sending, the private addressee and its prefix, Escape, the typing
// indicator and spelling marks.
class ChatInputTest : public QObject {
    Q_OBJECT

private:
    // Installed as the global clock in initTestCase; AdvanceMillis followed by DoSpendTime drives
    // the typing timeout.
    CFakeClock fClock;
    FakeCommander fApp;
    FakeHost fHost;
    FakeSpell fSpell;
    // Passed to each new input and read back by the tests; init clears it so typing from one test
    // does not carry into the next.
    CTypingState fTyping;
    CWindowRegistry fDialogs;
    CRepeaterLoop fRepeaters;
    // Recreated in init and reset in cleanup, so every test starts with empty text and no
    // addressee.
    std::unique_ptr<CChatInput> fInput;
    // The message the self-answering dialog broadcasts; each data row of unknownAddresseeWarns
    // sets it.
    MessageT fDialogAnswer = kMessageCancel;
    // Text of the dialog's USER label at the moment it answered, left empty if no such label is
    // found.
    QString fDialogUser;

    // keyClicks sends one key event per Latin-1 character, so the text goes through the input's
    // own key handling as typing would.
    void Type(const char* text) { QTest::keyClicks(fInput.get(), QString::fromLatin1(text)); }
    std::string Text() const { return fInput->GetTextHandle(); }

private slots:
    void initTestCase() {
        SetClock(&fClock);
        RegisterChatDialogs(fDialogs);
        // Dialog 163 answers as the test says, once it is up.
        fDialogs.RegisterDialog(CMisGeekDialog::kDialogID, [this](CCommander* commander) {
            auto* dialog = new CMisGeekDialog(commander);
            // A zero-delay single shot runs only once the event loop turns, after the factory has
            // returned the dialog, so the answer reaches a dialog that is already up.
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (auto* user = dialog->findChild<QLabel*>(QStringLiteral("USER")))
                    fDialogUser = user->text();
                // The broadcast decides the outcome: the ok row expects the line to be sent and
                // the cancel row expects nothing.
                dialog->BroadcastMessage(fDialogAnswer);
            });
            return dialog;
        });
    }
    void cleanupTestCase() { SetClock(nullptr); }

    void init() {
        // A fresh FakeHost drops the sent lines and target from the previous test; the roster has
        // two names starting with 'al' and one starting with 'bo'.
        fHost = FakeHost();
        fHost.roster = {"alice", "albert", "bob"};
        fApp.keys.clear();
        fTyping.SetTyping(std::nullopt, false);
        fInput = std::make_unique<CChatInput>(&fApp, fTyping);
        fInput->LinkMainWind(&fHost);
        fInput->SetDialogSource(&fDialogs, &fRepeaters);
        fDialogUser.clear();
    }
    void cleanup() { fInput.reset(); }

    void returnSendsPubliclyAndClears() {
        Type("hello");
        // Return sends to everyone while the host has no target; Enter does the same and uses the
        // host's target once one is set.
        QTest::keyClick(fInput.get(), Qt::Key_Return);
        QCOMPARE(fHost.sent, (std::vector<SentLine>{{std::nullopt, "hello"}}));
        QCOMPARE(Text(), std::string());
        fHost.target = "bob";
        Type("hi");
        QTest::keyClick(fInput.get(), Qt::Key_Enter);
        QCOMPARE(fHost.sent.back(), (SentLine{"bob", "hi"}));
    }

    void tabAtStartSetsAddresseeAndSendsPrivately() {
        Type("bo");
        // Tab on the only word completes 'bo' to bob, makes bob the addressee and writes the
        // 'bob>>' prefix, after which typing is reported to bob alone.
        QTest::keyClick(fInput.get(), Qt::Key_Tab);
        QCOMPARE(Text(), std::string("bob>>"));
        QCOMPARE(fInput->GetAddressee(), std::string("bob"));
        QVERIFY(fTyping.IAmTyping("bob"));
        QVERIFY(!fTyping.IAmTyping("alice"));
        Type("psst");
        QTest::keyClick(fInput.get(), Qt::Key_Return);
        // The prefix is not part of the sent text: the line goes privately to bob as 'psst', and
        // both the addressee and the typing state are cleared afterwards.
        QCOMPARE(fHost.sent, (std::vector<SentLine>{{"bob", "psst"}}));
        QCOMPARE(fInput->GetAddressee(), std::string());
        QVERIFY(!fTyping.IsTyping());
    }

    void tabOnLaterWordCompletesOnly() {
        Type("hi al");
        // On a later word Tab only completes: 'al' becomes alice, although albert also matches,
        // and no addressee is set.
        QTest::keyClick(fInput.get(), Qt::Key_Tab);
        QCOMPARE(Text(), std::string("hi alice"));
        QCOMPARE(fInput->GetAddressee(), std::string());
        Type(" zz");
        QTest::keyClick(fInput.get(), Qt::Key_Tab);  // nobody: unchanged
        QCOMPARE(Text(), std::string("hi alice zz"));
    }

    // Tab completes only a partial name that ends the text and matches; otherwise it moves the
    // focus on, as Ctrl+Tab and Shift+Tab always do, so the keyboard is never trapped.
    void tabMovesOnUnlessItCompletes() {
        QWidget window;
        auto* before = new QLineEdit(&window);
        // Reparenting places the input between two line edits so that focus moves in both
        // directions can be observed.
        fInput->setParent(&window);
        auto* after = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* pane : {static_cast<QWidget*>(before), static_cast<QWidget*>(fInput.get()),
                              static_cast<QWidget*>(after)})
            layout->addWidget(pane);
        // The input goes back to the fixture before the window (its parent now) goes.
        const auto giveBack = qScopeGuard([this] { fInput->setParent(nullptr); });
        window.show();
        // The window must be active, not just exposed, before focusWidget reports anything useful.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        struct Case {
            const char* name;
            const char* typed;
            int caretBack;  // characters the caret stands before the end
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QLineEdit* focus;  // null: stays, having completed
            const char* text;
        };
        // Each row types, moves the caret, presses one key and then checks where focus went and
        // that the text changed only on a completion.
        const Case cases[] = {
            {"empty", "", 0, Qt::Key_Tab, {}, after, ""},
            {"after a space", "hi ", 0, Qt::Key_Tab, {}, after, "hi "},
            {"no match", "hi zz", 0, Qt::Key_Tab, {}, after, "hi zz"},
            {"caret inside the word", "hi al", 1, Qt::Key_Tab, {}, after, "hi al"},
            {"control", "hi al", 0, Qt::Key_Tab, Qt::ControlModifier, after, "hi al"},
            {"backwards", "hi al", 0, Qt::Key_Backtab, Qt::ShiftModifier, before, "hi al"},
            {"a match", "hi al", 0, Qt::Key_Tab, {}, nullptr, "hi alice"},
        };
        for (const Case& c : cases) {
            // Emptying the text before each row keeps the rows from building on each other.
            fInput->ClearInputText();
            fInput->setFocus();
            Type(c.typed);
            for (int back = 0; back < c.caretBack; ++back)
                QTest::keyClick(fInput.get(), Qt::Key_Left);
            QTest::keyClick(fInput.get(), c.key, c.modifiers);
            QWidget* expected = c.focus ? static_cast<QWidget*>(c.focus) : fInput.get();
            // A plain loop has no row tags, so the case name is passed to QVERIFY2 to identify a
            // failing row.
            QVERIFY2(QApplication::focusWidget() == expected, c.name);
            QCOMPARE(QString::fromStdString(Text()), QString::fromLatin1(c.text));
        }
    }

    void prefixIsGuarded() {
        Type("bo");
        QTest::keyClick(fInput.get(), Qt::Key_Tab);
        Type("xy");
        // The prefix 'bob>>' occupies offsets 0 to 5 and 'xy' offsets 5 to 7; each attempt selects
        // [start, end) before editing.
        const std::string full = "bob>>xy";
        struct Attempt {
            const char* what;
            std::size_t start, end;
            std::function<void()> edit;
            std::string after;
        };
        auto backspace = [this] { QTest::keyClick(fInput.get(), Qt::Key_Backspace); };
        auto deleteKey = [this] { QTest::keyClick(fInput.get(), Qt::Key_Delete); };
        auto clearCommand = [this] { fInput->Delete(); };
        auto cut = [this] { fInput->Cut(); };
        auto paste = [this] {
            QApplication::clipboard()->setText(QStringLiteral("Q"));
            fInput->Paste();
        };
        // The rows show the rule: an edit whose range or deleted character touches the prefix is
        // refused whole, not trimmed; backspace on 4..6 leaves 'bob>>xy' rather than 'bob>>y',
        // while backspace on 5..7 removes just 'xy' and a paste at 7 appends 'Q'.
        const std::vector<Attempt> attempts = {
            {"backspace right after the prefix", 5, 5, backspace, full},
            {"backspace inside the prefix", 2, 2, backspace, full},
            {"backspace after the prefix text", 7, 7, backspace, "bob>>x"},
            {"backspace on a range touching the prefix", 4, 6, backspace, full},
            {"backspace on text after the prefix", 5, 7, backspace, "bob>>"},
            {"forward delete in the prefix", 4, 4, deleteKey, full},
            {"clear touching the prefix", 3, 7, clearCommand, full},
            {"clear after the prefix", 5, 7, clearCommand, "bob>>"},
            {"cut touching the prefix", 0, 7, cut, full},
            {"cut after the prefix", 6, 7, cut, "bob>>x"},
            {"paste into the prefix", 1, 1, paste, full},
            {"paste after the prefix", 7, 7, paste, "bob>>xyQ"},
        };
        for (const Attempt& attempt : attempts) {
            // ClearText keeps the addressee, as the check after the loop shows, so the reinserted
            // 'bob>>' is the guarded prefix in every attempt.
            fInput->ClearText();
            fInput->InsertText(full.data(), full.size());
            fInput->SetTextSelection(attempt.start, attempt.end);
            attempt.edit();
            QVERIFY2(Text() == attempt.after, attempt.what);
        }
        QCOMPARE(fInput->GetAddressee(), std::string("bob"));
    }

    void escapeOnceClearsTwiceReachesApplication() {
        Type("bo");
        QTest::keyClick(fInput.get(), Qt::Key_Tab);
        // The first Escape clears the text and the addressee and is consumed; only the second,
        // with nothing left to clear, reaches the commander.
        QTest::keyClick(fInput.get(), Qt::Key_Escape);
        QCOMPARE(Text(), std::string());
        QCOMPARE(fInput->GetAddressee(), std::string());
        QVERIFY(fApp.keys.empty());
        QTest::keyClick(fInput.get(), Qt::Key_Escape);
        QCOMPARE(fApp.keys, std::vector<int>{Qt::Key_Escape});
    }

    void unknownAddresseeWarns_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sends");
        QTest::newRow("cancel") << int(kMessageCancel) << false;
        QTest::newRow("ok") << int(kMessageOK) << true;
    }

    void unknownAddresseeWarns() {
        QFETCH(int, answer);
        QFETCH(bool, sends);
        fDialogAnswer = answer;
        Type("bo");
        QTest::keyClick(fInput.get(), Qt::Key_Tab);
        Type("hey");
        // With bob gone from the roster, Return opens the CMisGeekDialog, whose USER label must
        // name bob.
        fHost.roster = {"alice"};  // bob left
        QTest::keyClick(fInput.get(), Qt::Key_Return);
        QCOMPARE(fDialogUser, QStringLiteral("bob"));
        QCOMPARE(Text(), std::string());  // cleared either way
        // On OK the line is sent publicly with the prefix left in it as text, as 'bob>>hey'.
        if (sends)
            QCOMPARE(fHost.sent, (std::vector<SentLine>{{std::nullopt, "bob>>hey"}}));
        else
            QVERIFY(fHost.sent.empty());
    }

    void typingIndicatorTimesOut() {
        fHost.target = "alice";
        Type("h");
        QVERIFY(fTyping.IAmTyping("alice"));
        // The indicator survives 9 s without typing but is gone after 10.5 s, so the timeout falls
        // between those two points.
        fClock.AdvanceMillis(9'000);
        fInput->DoSpendTime();
        QVERIFY(fTyping.IsTyping());
        fClock.AdvanceMillis(1'500);
        fInput->DoSpendTime();
        QVERIFY(!fTyping.IsTyping());

        // To everyone, an empty input ends it at once.
        fHost.target.reset();
        fInput->ClearInputText();
        Type("x");
        QTest::keyClick(fInput.get(), Qt::Key_Backspace);
        // After Backspace empties the input, typing is still reported until the next DoSpendTime,
        // which ends it without any clock advance.
        QVERIFY(fTyping.IAmTyping("anyone"));
        fInput->DoSpendTime();
        QVERIFY(!fTyping.IsTyping());

        // Never while an addressee is set.
        Type("bo");
        QTest::keyClick(fInput.get(), Qt::Key_Tab);
        // Even a full minute without typing does not end the indicator while bob is the addressee.
        fClock.AdvanceMillis(60'000);
        fInput->DoSpendTime();
        QVERIFY(fTyping.IAmTyping("bob"));
    }

    void shiftAltTypesTheCharacter() {
        QTest::keyClick(fInput.get(), Qt::Key_A, Qt::ShiftModifier | Qt::AltModifier, -1);
        // This hand-built event carries the composed character as its text; the input must insert
        // that text instead of treating Shift+Alt as a shortcut.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_E, Qt::ShiftModifier | Qt::AltModifier,
                        QStringLiteral("\u00e9"));
        QApplication::sendEvent(fInput.get(), &event);
        QVERIFY(Text().find("\x8e") != std::string::npos);  // é in Mac Roman
    }

    void spellingMarksAndMenu() {
        fSpell.wrong = {"teh", "wrod"};
        fSpell.guesses = {"the", "tea"};
        fInput->SetSpellService(&fSpell);
        fInput->SetSpellingOn(true);
        Type("bo");
        QTest::keyClick(fInput.get(), Qt::Key_Tab);
        Type("teh wrod ok");
        using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
        // Offsets count the 5-byte prefix: 'teh' spans 5 to 8 and 'wrod' 9 to 13, and 'ok' is not
        // in the wrong list.
        QCOMPARE(fInput->GetMisspelled(), (Ranges{{5, 8}, {9, 13}}));
        const auto marks = fInput->extraSelections();
        QCOMPARE(marks.size(), 2);
        // Each misspelled range gets one extra selection, and the first one is drawn in red.
        QCOMPARE(marks[0].format.foreground().color(), QColor(255, 0, 0));

        // A right click on "teh" offers Ignore, a separator, then the guesses.
        QStringList offered;
        // The menu runner replaces the real popup: it records the offered actions and returns one
        // of them, so no modal menu runs.
        fInput->SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                offered << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return menu.actions().at(2);  // "the"
        });
        fInput->resize(400, 100);
        fInput->show();
        QVERIFY(QTest::qWaitForWindowExposed(fInput.get()));
        QTextCursor at(fInput->document());
        // Offset 6 lies inside 'teh' (5..8); cursorRect turns it into a viewport point for the
        // context-menu event.
        at.setPosition(6);
        const QPoint point = fInput->cursorRect(at).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, fInput->mapToGlobal(point));
        QApplication::sendEvent(fInput->viewport(), &event);
        QCOMPARE(offered, (QStringList{"Ignore", "-", "the", "tea"}));
        QCOMPARE(Text(), std::string("bob>>the wrod ok"));
        // Choosing 'the' replaces the word and rechecks; the remaining range of 'wrod' keeps its
        // offsets because 'the' is as long as 'teh'.
        QCOMPARE(fInput->GetMisspelled(), (Ranges{{9, 13}}));

        // Control-click on "wrod" and Ignore.
        fInput->SetMenuRunner([](QMenu& menu, const QPoint&) { return menu.actions().at(0); });
        at.setPosition(10);
        // A left click with Control opens the same menu; action 0 is Ignore, which hands the word
        // to the spell service and drops its mark.
        QTest::mouseClick(fInput->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          fInput->cursorRect(at).center());
        QCOMPARE(fSpell.ignored, std::vector<std::string>{"wrod"});
        QVERIFY(fInput->GetMisspelled().empty());

        // Spelling off: no marks.
        fSpell.wrong = {"ok"};
        fInput->SetSpellingOn(false);
        QVERIFY(fInput->GetMisspelled().empty());
        QVERIFY(fInput->extraSelections().isEmpty());
    }

    void pastedTextIsPlainMacRoman() {
        // The clipboard takes ownership of the QMimeData passed to setMimeData.
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<b>bold</b>"));
        data->setText(QStringLiteral("bold\u2603"));
        QApplication::clipboard()->setMimeData(data);
        fInput->Paste();
        // Paste keeps only the plain text, so 'bold' is not bold, and U+2603, which Mac Roman
        // cannot hold, becomes '?'.
        QCOMPARE(Text(), std::string("bold?"));
        for (const ShownRun& run : ShownRuns(*fInput->document()))
            QVERIFY(!run.bold);
    }
};

// Creates the QApplication and runs every test slot in order, with init before it and cleanup
// after it.
QTEST_MAIN(ChatInputTest)
#include "chatinput_qtest.moc"
