/*
 * Builds a whole CChatWind for each test and checks it through its child widgets, found by object
 * name: the panes, the sorted participant popup and its tie to the host's target, the session
 * header and elapsed time, the periodic chat marker, loading and saving settings, and the speech
 * and font services. init creates the window with only the typing and settings services and links
 * it to the host; tests that need speech or a font handler reset it and build it again with more
 * services. The clock and resource strings are installed for the whole run, and time moves only
 * through AdvanceMillis and DoSpendTime.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <memory>
#include <string>

#include "ChatFakes.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatInput.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CFontHandler.h"
#include "chat/ui/CTypingState.h"
#include "foundation/CClock.h"
#include "foundation/FourCC.h"
#include "framework/LListener.h"

namespace {

// A listener that records every message and parameter it receives, in arrival order.
class Recorder : public LListener {
public:
    std::vector<std::pair<MessageT, intptr_t>> messages;
    void ListenToMessage(MessageT message, intptr_t parameter) override {
        messages.emplace_back(message, parameter);
    }
};

// Returns the popup's entries as text; the tests skip the first two with mid(2) because those are
// the fixed entries that ClearPopupMenu leaves in place.
QStringList Items(QComboBox* popup) {
    QStringList items;
    for (int i = 0; i < popup->count(); ++i)
        items << popup->itemText(i);
    return items;
}

// Counts matches that may overlap, because each search restarts one byte after the previous hit.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

}  // namespace

// The chat window: its panes, the target popup, the session header, the chat marker and
// its settings.
class ChatWindTest : public QObject {
    Q_OBJECT

private:
    CFakeClock fClock;
    FakeStrings fStrings;
    FakeCommander fApp;
    FakeHost fHost;
    FakeSettings fSettings;
    CTypingState fTyping;
    std::unique_ptr<CChatWind> fWind;

    // Only typing and settings are set, so speak, stopSpeech and fontHandler stay empty, which
    // leaves the speech box disabled.
    CChatWindServices Services() {
        CChatWindServices services;
        services.typing = &fTyping;
        services.settings = &fSettings;
        return services;
    }

    // Finds a child by object name, returning null when there is none or it has another type.
    template <class T>
    T* Find(const char* id) {
        return fWind->findChild<T*>(QString::fromLatin1(id));
    }

private slots:
    void initTestCase() {
        SetClock(&fClock);
        SetResourceStrings(&fStrings);
    }
    void cleanupTestCase() {
        SetResourceStrings(nullptr);
        SetClock(nullptr);
    }
    void init() {
        fHost = FakeHost();
        // A fresh host and fresh settings for each test, so targets, sent lines and stored values
        // do not carry over.
        fSettings = FakeSettings();
        fWind = std::make_unique<CChatWind>(&fApp, Services());
        fWind->LinkMainWind(&fHost);
    }
    void cleanup() { fWind.reset(); }

    void everyPaneHasItsID() {
        for (const char* id : {"CHAT", "CHIN", "SEPV", "PMEN", "PUBL", "GEEK", "NICK", "CLRC",
                               "SPEL", "SPCH", "SMIL", "EMOT", "TRIN", "TSRC", "TDST", "BUSY",
                               "CONN", "REFN", "CID_", "CIDN", "TIME", "LAPS", "SPNS", "ICON"})
            QVERIFY2(Find<QWidget>(id), id);
        // The CHAT pane is the display object itself, and the input sits inside the SEPV splitter.
        QCOMPARE(Find<QWidget>("CHAT"), static_cast<QWidget*>(fWind->GetDisplay()));
        QVERIFY(Find<QSplitter>("SEPV")->indexOf(fWind->GetInput()) >= 0);
    }

    void popupKeptSortedAndTargetKept() {
        for (const char* name : {"bob", "Alice", "carol", "alice", "Bob2"})
            fWind->MaintainPopup(name, true);
        auto* popup = Find<QComboBox>("PMEN");
        // Names compare without case: 'alice' duplicates 'Alice' and is not added, and the list
        // sorts as Alice, bob, Bob2, carol.
        QCOMPARE(Items(popup).mid(2), (QStringList{"Alice", "bob", "Bob2", "carol"}));
        fWind->MaintainPopup("BOB", false);  // equal ignoring case
        QCOMPARE(Items(popup).mid(2), (QStringList{"Alice", "Bob2", "carol"}));

        // Choosing a participant from the popup makes it the target, twice keeps it.
        fWind->show();
        for (int round = 0; round < 2; ++round) {
            popup->setCurrentIndex(3);
            // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as
            // a user's choice would emit it.
            emit popup->activated(3);
            // Index 3 is Bob2: the two fixed entries come first, then Alice, then Bob2.
            QCOMPARE(fHost.target, std::optional<std::string>("Bob2"));
            QVERIFY(Find<QLabel>("NICK")->isVisible());
            QCOMPARE(Find<QLabel>("NICK")->text(), QStringLiteral("Bob2"));
            QVERIFY(!Find<QLabel>("PUBL")->isVisible());
        }
        // Index 0 returns to public: the host's target clears and the PUBL label shows again.
        emit popup->activated(0);
        QCOMPARE(fHost.target, std::nullopt);
        QVERIFY(Find<QLabel>("PUBL")->isVisible());
        QCOMPARE(popup->currentIndex(), 0);

        // Setting the target from code moves the popup's selection to match.
        fWind->SetChatTarget(std::string_view("carol"));
        QCOMPARE(popup->currentText(), QStringLiteral("carol"));
        fWind->ClearPopupMenu();
        // Clearing keeps the two fixed entries.
        QCOMPARE(popup->count(), 2);
    }

    void controlsReachListeners() {
        Recorder recorder;
        // Relinks with a recording listener; the line added next makes the clear button's effect
        // visible.
        fWind->LinkMainWind(&fHost, &recorder);
        fWind->AddChat("bob", std::nullopt, "x", 1);
        Find<QPushButton>("EMOT")->click();
        Find<QPushButton>("CLRC")->click();
        // CLRC empties the display, and each button also reports its own code to the listener, in
        // click order.
        QCOMPARE(fWind->GetDisplay()->GetTextLength(), std::size_t(0));
        QCOMPARE(recorder.messages.size(), std::size_t(2));
        QCOMPARE(recorder.messages[0].first, MessageT(FourCC("EMOT")));
        QCOMPARE(recorder.messages[1].first, MessageT(FourCC("CLRC")));
    }

    void headerAndElapsedTime() {
        fWind->show();
        QVERIFY(Find<QLabel>("ICON")->isVisible());
        QVERIFY(!Find<QLabel>("LAPS")->isVisible());
        fWind->Connection("refl.example", 0x7F000001, 42, true);
        QVERIFY(!Find<QLabel>("ICON")->isVisible());
        // Connecting hides the idle icon and fills in the host name and id; the elapsed time
        // starts at zero and the window starts repeating to update it.
        QCOMPARE(Find<QLabel>("REFN")->text(), QStringLiteral("refl.example"));
        QCOMPARE(Find<QLabel>("CIDN")->text(), QStringLiteral("42"));
        QCOMPARE(Find<QLabel>("LAPS")->text(), QStringLiteral("0:00:00"));
        QVERIFY(fWind->IsRepeating());
        // 25 h 2 min 3 s shows as 25:02:03, so hours do not wrap at 24.
        fClock.AdvanceMillis((25 * 3600 + 2 * 60 + 3) * 1000);
        fWind->DoSpendTime();
        QCOMPARE(Find<QLabel>("LAPS")->text(), QStringLiteral("25:02:03"));
        // Disconnecting stops the repeating, restores the icon and hides the header, and both
        // connection lines stay in the display.
        fWind->Connection("refl.example", 0x7F000001, 42, false);
        QVERIFY(!fWind->IsRepeating());
        QVERIFY(Find<QLabel>("ICON")->isVisible());
        QVERIFY(!Find<QLabel>("REFN")->isVisible());
        const std::string shown = fWind->GetDisplay()->GetTextHandle();
        QVERIFY(shown.find("<<Connected to refl.example : 42 ") != std::string::npos);
        QVERIFY(shown.find("<<Disconnected from refl.example : 42 ") != std::string::npos);
    }

    void chatMarker_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("afterFourteen");
        QTest::addColumn<int>("afterFifteen");
        QTest::addColumn<int>("afterThirty");
        QTest::newRow("off") << 0 << 0 << 0 << 0;
        // With a 15-minute interval a marker appears at 15 and at 30 minutes after connecting and
        // none before; 0 turns markers off.
        QTest::newRow("every 15 minutes") << 15 << 0 << 1 << 2;
    }

    void chatMarker() {
        QFETCH(int, minutes);
        QFETCH(int, afterFourteen);
        QFETCH(int, afterFifteen);
        QFETCH(int, afterThirty);
        fSettings.marker = minutes;
        fClock.AdvanceMillis(3600 * 1000);  // the window's creation time does not count
        fWind->Connection("r", 1, 1, true);
        // Markers are counted by the CR, bullet, space sequence that starts each marker line.
        auto markers = [&] { return Count(fWind->GetDisplay()->GetTextHandle(), "\r\xA5 "); };
        auto passMinutes = [&](int n) {
            // Time advances in one-second steps with a DoSpendTime after each step.
            for (int i = 0; i < n * 60; ++i) {
                fClock.AdvanceMillis(1000);
                fWind->DoSpendTime();
            }
        };
        passMinutes(14);
        QCOMPARE(markers(), afterFourteen);
        passMinutes(1);
        QCOMPARE(markers(), afterFifteen);
        passMinutes(15);
        QCOMPARE(markers(), afterThirty);
    }

    void settingsRestoredAndSaved() {
        fWind.reset();
        // Settings are read when the window is built, so the window is destroyed first and rebuilt
        // after the store is filled.
        fSettings.numbers = {{"kChatFontSize", 17},
                             {"kSpellingCheck", 1},
                             {"kEmoticon", 0},
                             {"kTranslateInputDst", 3}};
        fSettings.texts = {{"kChatFont", "DejaVu Serif"}};
        fWind = std::make_unique<CChatWind>(&fApp, Services());
        QCOMPARE(fWind->GetFontSize(), 17);
        QCOMPARE(fWind->GetInput()->GetFontSize(), 17);
        QCOMPARE(fWind->GetFont(), QStringLiteral("DejaVu Serif"));
        QVERIFY(fWind->GetSpellingCheck());
        QVERIFY(!fWind->UseEmoticons());
        QVERIFY(!fWind->GetDisplay()->GetShowEmoticons());
        QVERIFY(!Find<QCheckBox>("SPCH")->isChecked());  // in neither store: as created
        int source = -1;
        int destination = -1;
        QVERIFY(!fWind->TranslateInputChat(&source, &destination));
        // The stored 3 is read back as 2 here and saved as 3 again below, so the store holds this
        // value plus one.
        QCOMPARE(destination, 2);

        fWind->SetFontSize(11);
        Find<QCheckBox>("SPCH")->setChecked(true);
        fWind->SaveSettings();
        QCOMPARE(fSettings.numbers["kChatFontSize"], 11);
        // The speech box, ticked after loading, is saved as 1.
        QCOMPARE(fSettings.numbers["kSpeechCheck"], 1);
        QCOMPARE(fSettings.numbers["kTranslateInputDst"], 3);
        QCOMPARE(fSettings.texts["kChatFont"], std::string("DejaVu Serif"));

        fWind.reset();
        fSettings.numbers["kChatFontSize"] = 100000;  // damaged: ignored
        fWind = std::make_unique<CChatWind>(&fApp, Services());
        // Because the damaged size is ignored, the window falls back to size 12.
        QCOMPARE(fWind->GetFontSize(), 12);
    }

    void speechFollowsTheCheckBox() {
        fWind.reset();
        std::vector<std::string> spoken;
        int stops = 0;
        CChatWindServices services = Services();
        services.speak = [&](std::string_view name, std::string_view text) {
            spoken.push_back(std::string(name) + ":" + std::string(text));
        };
        services.stopSpeech = [&] { ++stops; };
        fWind = std::make_unique<CChatWind>(&fApp, services);
        fWind->AddChat("bob", std::nullopt, "one", 3);
        Find<QCheckBox>("SPCH")->setChecked(true);
        fWind->AddChat("bob", std::nullopt, "two", 3);
        // Only lines added after the box is ticked are spoken, as 'name:text'; 'one' came earlier
        // and is not spoken.
        QCOMPARE(spoken, std::vector<std::string>{"bob:two"});
        // stopSpeech has run exactly once over this whole sequence.
        QCOMPARE(stops, 1);
    }

    // A control with nothing behind it is disabled and says why, never live and silent.
    void controlsWithNothingBehindThemAreDisabledAndSayWhy() {
        for (const char* id : {"SPCH", "TRIN", "TSRC", "TDST"}) {  // no voice, no translator
            auto* pane = Find<QWidget>(id);
            QVERIFY2(!pane->isEnabled() && !pane->toolTip().isEmpty(), id);
        }
        fWind.reset();
        CChatWindServices services = Services();
        // Supplying any speak and stopSpeech callbacks is enough to enable the speech box.
        services.speak = [](std::string_view, std::string_view) {};
        services.stopSpeech = [] {};
        fWind = std::make_unique<CChatWind>(&fApp, services);
        QVERIFY(Find<QCheckBox>("SPCH")->isEnabled());
    }

    // Choosing a private target with a long name does not widen the window.
    void aPrivateTargetKeepsTheWindowsWidth() {
        fWind->show();
        QVERIFY(QTest::qWaitForWindowExposed(fWind.get()));
        const int width = fWind->width();
        fWind->SetChatTarget(std::string_view("a participant with a very long nickname"));
        QApplication::processEvents();
        // processEvents lets the layout react before the width is compared, and the long label
        // must not force a wider minimum size.
        QCOMPARE(fWind->width(), width);
        QVERIFY(fWind->minimumSizeHint().width() <= width);
    }

    void fontHandlerReachesBothPanes() {
        fWind.reset();
        CFontHandler fonts;
        CChatWindServices services = Services();
        services.fontHandler = &fonts;
        fWind = std::make_unique<CChatWind>(&fApp, services);
        // One font applied through the handler sets the size on the display and the family on the
        // input.
        fonts.ApplyFont(QFont(QStringLiteral("DejaVu Sans Mono"), 15));
        QCOMPARE(fWind->GetDisplay()->GetFontSize(), 15);
        QCOMPARE(fWind->GetInput()->GetFont(), QStringLiteral("DejaVu Sans Mono"));
    }

    void closingOnlyHides() {
        fWind->show();
        fWind->close();
        QVERIFY(!fWind->isVisible());
        // close only hides the window, so its panes and their text stay usable.
        fWind->InsertInput("still here");
        QCOMPARE(fWind->GetInput()->GetTextHandle(), std::string("still here"));
    }
};

// Creates the QApplication and runs every test slot in order, with init before it and cleanup
// after it.
QTEST_MAIN(ChatWindTest)
#include "chatwind_qtest.moc"
