// Window 169 and input translation: received lines translated by the worker pool, own lines
// translated before they are sent, a language the translator cannot serve, a translator that
// hangs, and nothing left behind when the window goes.
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <cstring>
#include <memory>

#include "ChatFakes.h"
#include "TranslateFakes.h"
#include "chat/translate/CScriptTranslator.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatInput.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CTranslateWind.h"
#include "chat/ui/CTypingState.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kEnglish = 0, kFrench = 1, kSpanish = 2, kGerman = 3;

// Counts occurrences, so a test can require that a message appears exactly once rather than merely
// appears.
int Count(const QString& text, const QString& what) {
    return text.count(what);
}

// The real-translator test is skipped unless /usr/bin/apertium exists and is executable (access
// with X_OK).
bool HaveTranslator() {
    return access("/usr/bin/apertium", X_OK) == 0;
}

}  // namespace

class TranslateWindTest : public QObject {
    Q_OBJECT

private:
    FakeStrings fStrings;
    FakeCommander fApp;
    FakeSettings fSettings;

    // Searches the whole child tree by object name; findChild gives nullptr when nothing matches.
    template <class T>
    static T* Find(QWidget* window, const char* id) {
        return window->findChild<T*>(QString::fromLatin1(id));
    }

    // Sets the source and destination boxes by index; the ids differ between windows (SRCL/DSTL
    // here, TSRC/TDST in the chat window).
    static void SetLanguages(QWidget* window, const char* from, const char* to, int source,
                             int destination) {
        Find<QComboBox>(window, from)->setCurrentIndex(source);
        Find<QComboBox>(window, to)->setCurrentIndex(destination);
    }

    // Runs the window's passes until `done` holds (or 20 s went by).
    template <class Done>
    static bool PassUntil(CPeriodical& window, Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Each round lets Qt deliver events for 10 ms and then runs one window pass, so
            // finished work can reach the display between checks.
            QTest::qWait(10);
            window.DoSpendTime();
        }
        return true;
    }

    // Plain text only, so the checks ignore how lines are formatted.
    static QString Shown(CTranslateWind& window) { return window.GetDisplay()->toPlainText(); }

private slots:
    // Installed once for the whole run and removed at its end, so every window built in between
    // reads its strings from fStrings.
    void initTestCase() { SetResourceStrings(&fStrings); }
    void cleanupTestCase() { SetResourceStrings(nullptr); }

    // Received lines go through the translator and replace the original, while own lines skip it;
    // the check box is clicked like a user would, so TRAN starts unchecked in a new window.
    void receivedLinesAreTranslatedOwnLinesShownAsTheyAre() {
        FakeTranslator translator{{"hello", "hola"}};
        CTranslateWind window(&fApp, translator, &fSettings);
        QCOMPARE(Find<QComboBox>(&window, "SRCL")->itemText(kSpanish), QString("Spanish"));
        SetLanguages(&window, "SRCL", "DSTL", kEnglish, kSpanish);
        Find<QCheckBox>(&window, "TRAN")->click();
        QVERIFY(window.IsTranslating());

        // The last argument is the text's length in bytes, for example 5 for "hello".
        window.Add(true, "bob", std::nullopt, "hello", 5);
        window.Add(false, "me", std::nullopt, "mine", 4);
        QVERIFY(Shown(window).contains("mine"));  // own lines at once, untranslated
        QVERIFY(PassUntil(window, [&] { return Shown(window).contains("hola"); }));
        // The translation takes the line's place: the original text must be gone, not shown next
        // to it.
        QVERIFY(!Shown(window).contains("hello"));

        // The same language on both sides: nothing to translate.
        SetLanguages(&window, "SRCL", "DSTL", kSpanish, kSpanish);
        // With equal languages the line shows at once, without PassUntil, and the call count stays
        // at the single call made for the first line.
        window.Add(true, "bob", std::nullopt, "hello", 5);
        QVERIFY(Shown(window).contains("hello"));
        QCOMPARE(translator.Calls(), 1);

        // Off: received lines are shown as they came.
        Find<QCheckBox>(&window, "TRAN")->click();
        // Unchecking TRAN disables the language boxes; changing the languages afterwards must not
        // bring translation back.
        QVERIFY(!Find<QComboBox>(&window, "SRCL")->isEnabled());
        SetLanguages(&window, "SRCL", "DSTL", kEnglish, kSpanish);
        window.Add(true, "bob", std::nullopt, "hello", 5);
        QCOMPARE(Count(Shown(window), "hello"), 2);
    }

    void theTranslatorTranslatesAndSaysOnceWhatItCannot() {
        if (!HaveTranslator())
            QSKIP("apertium is not installed");
        CScriptTranslator translator(TranslationScript());
        CTranslateWind window(&fApp, translator, &fSettings);
        window.EnableTranslation(true);
        SetLanguages(&window, "SRCL", "DSTL", kEnglish, kSpanish);
        window.Add(true, "ann", std::nullopt, "the cat is black", 16);
        // The script translator answers through the window's worker passes, so the result is
        // waited for rather than read at once.
        QVERIFY(PassUntil(window, [&] { return Shown(window).contains("El gato es negro"); }));
        // French to English has no pair of its own: it goes through Spanish.
        SetLanguages(&window, "SRCL", "DSTL", kFrench, kEnglish);
        window.Add(true, "luc", std::nullopt, "le chat est noir", 16);
        QVERIFY(PassUntil(window, [&] { return Shown(window).contains("The cat is black"); }));
        // German: the lines stay as they came, and the window says why once.
        SetLanguages(&window, "SRCL", "DSTL", kGerman, kEnglish);
        window.Add(true, "max", std::nullopt, "Guten Tag", 9);
        window.Add(true, "max", std::nullopt, "Gute Nacht", 10);
        QVERIFY(PassUntil(window, [&] {
            return Shown(window).contains("Guten Tag") && Shown(window).contains("Gute Nacht");
        }));
        // Two German lines are added, but the not-available notice is counted exactly once.
        QCOMPARE(Count(Shown(window), "German to English is not available"), 1);
        // BUSY is hidden again once nothing is left pending.
        QVERIFY(!Find<QLabel>(&window, "BUSY")->isVisible());
        QVERIFY(NoChildLeft());
    }

    void aHangingTranslatorIsKilledAndTheWindowGoesOn() {
        TempFolder folder;
        // The last argument replaces the 30 s time-out used by the closing test, so the kill
        // happens well inside PassUntil's 20 s.
        CScriptTranslator translator(HangingScript(folder.Path()), CScriptTranslator::kInterpreter,
                                     800);
        CTranslateWind window(&fApp, translator, &fSettings);
        // Shown because isVisible is false for any widget whose window was never shown, so the
        // BUSY checks below need it.
        window.show();
        window.EnableTranslation(true);
        SetLanguages(&window, "SRCL", "DSTL", kEnglish, kSpanish);
        window.Add(true, "bob", std::nullopt, "stuck line", 10);
        QVERIFY(PassUntil(window, [&] { return Find<QLabel>(&window, "BUSY")->isVisible(); }));
        // While the child hangs the window takes lines and clicks as ever.
        window.Add(false, "me", std::nullopt, "still here", 10);
        QVERIFY(Shown(window).contains("still here"));
        // Clicking while the child hangs checks that the window still takes input during the wait.
        QTest::mouseClick(Find<QComboBox>(&window, "DSTL"), Qt::LeftButton);
        // After the time-out the line appears as it came, with one "did not answer in time"
        // notice.
        QVERIFY(PassUntil(window, [&] { return Shown(window).contains("stuck line"); }));
        QCOMPARE(Count(Shown(window), "did not answer in time"), 1);
        QVERIFY(PassUntil(window, [&] { return !Find<QLabel>(&window, "BUSY")->isVisible(); }));
        QVERIFY(NoChildLeft());
    }

    void closingWhileTranslatingLeavesNoChild() {
        TempFolder folder;
        CScriptTranslator translator(HangingScript(folder.Path()));  // 30 s time-out
        auto window = std::make_unique<CTranslateWind>(&fApp, translator, &fSettings);
        window->EnableTranslation(true);
        SetLanguages(window.get(), "SRCL", "DSTL", kEnglish, kSpanish);
        for (int i = 0; i < 7; ++i)  // five running, two waiting
            window->Add(true, "bob", std::nullopt, "stuck", 5);
        QVERIFY(
            PassUntil(*window, [&] { return !Find<QLabel>(window.get(), "BUSY")->isHidden(); }));
        // Destroying the window while five children run and two lines wait must end them all.
        window.reset();
        QVERIFY(NoChildLeft());
    }

    void settingsComeBack() {
        FakeTranslator translator;
        FakeSettings settings;
        {
            CTranslateWind window(&fApp, translator, &settings);
            window.EnableTranslation(true);
            SetLanguages(&window, "SRCL", "DSTL", kFrench, kGerman);
            // Saved explicitly, before the window goes out of scope.
            window.SaveSettings();
        }
        // Stored one above the index: French, index 1, is saved as 2.
        QCOMPARE(settings.numbers["kTranslationFrom"], kFrench + 1);
        QCOMPARE(settings.numbers["kTranslationTo"], kGerman + 1);
        CTranslateWind window(&fApp, translator, &settings);
        // A new window on the same settings comes back with translation on and both languages
        // restored.
        QVERIFY(window.IsTranslating());
        QCOMPARE(Find<QComboBox>(&window, "SRCL")->currentIndex(), kFrench);
        QCOMPARE(Find<QComboBox>(&window, "DSTL")->currentIndex(), kGerman);
    }

    // Own lines with TRIN on reach the session translated; the target stays with them.
    void ownLinesAreTranslatedBeforeTheyAreSent() {
        FakeTranslator translator{{"good morning",
                                   "buenos d\x92"
                                   "as"},
                                  {"bye", "adi\x97s"}};
        FakeHost host;
        host.roster = {"ann"};
        CTypingState typing;
        CChatWindServices services;
        services.typing = &typing;
        services.settings = &fSettings;
        services.translator = &translator;
        CChatWind window(&fApp, services);
        window.LinkMainWind(&host);
        // The services carry a translator, so all three input-translation controls must be
        // enabled.
        for (const char* id : {"TRIN", "TSRC", "TDST"})
            QVERIFY2(Find<QWidget>(&window, id)->isEnabled(), id);
        Find<QCheckBox>(&window, "TRIN")->setChecked(true);
        SetLanguages(&window, "TSRC", "TDST", kEnglish, kSpanish);
        window.DoSpendTime();

        CChatInput* input = window.GetInput();
        input->InsertText("good morning", 12);
        input->SendMessage();
        QVERIFY(host.sent.empty());  // not before it is translated
        QVERIFY(PassUntil(window, [&] { return !host.sent.empty(); }));
        // A target of std::nullopt means the line went to everyone.
        QCOMPARE(host.sent.back(), (SentLine{std::nullopt,
                                             "buenos d\x92"
                                             "as"}));

        // With a private target the translated line still goes to "ann" only.
        host.target = "ann";
        input->ClearInputText();
        input->InsertText("bye", 3);
        input->SendMessage();
        QVERIFY(PassUntil(window, [&] { return host.sent.size() == 2; }));
        QCOMPARE(host.sent.back(), (SentLine{std::string("ann"), "adi\x97s"}));

        // The private target left while the line was translated: it never goes to everyone.
        host.target = "gone";
        input->ClearInputText();
        input->InsertText("bye", 3);
        input->SendMessage();
        QVERIFY(PassUntil(window, [&] { return host.sent.size() == 3; }));
        QCOMPARE(host.sent.back(), (SentLine{std::string("gone"), "adi\x97s"}));
        host.target.reset();

        // A line the translator cannot serve goes out as typed, and the user is told once.
        for (const char* line : {"unknown one", "unknown two"}) {
            input->ClearInputText();
            input->InsertText(line, std::strlen(line));
            input->SendMessage();
        }
        // Both lines go out as typed, bringing the total to five, and the display holds a single
        // notice.
        QVERIFY(PassUntil(window, [&] { return host.sent.size() == 5; }));
        QCOMPARE(host.sent.back().text, std::string("unknown two"));
        QCOMPARE(Count(window.GetDisplay()->toPlainText(), "not available"), 1);

        // Off, or equal languages: straight to the session.
        SetLanguages(&window, "TSRC", "TDST", kSpanish, kSpanish);
        input->ClearInputText();
        input->InsertText("bye", 3);
        input->SendMessage();
        // With equal languages the line reaches the host during SendMessage itself, so no
        // PassUntil is needed.
        QCOMPARE(host.sent.size(), size_t(6));
        QCOMPARE(host.sent.back().text, std::string("bye"));
    }
};

QTEST_MAIN(TranslateWindTest)
#include "translatewind_qtest.moc"
