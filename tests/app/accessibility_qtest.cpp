// Every window and dialog of the program as a screen-reader user and a keyboard-only user meet
// it: each control named, windows and alerts reporting their roles, one mnemonic per letter in
// a window or menu, Tab going round every control, and no text cut off at the default font or
// at one and a half times its size. A new window joins by one line in Windows().
//
// ZORVI_A11Y_DUMP=1 prints the accessibility tree of the main and chat windows (what a screen
// reader reads); ZORVI_SCREENSHOT_DIR=folder saves every alert as rendered.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "app/AppStrings.h"
#include "app/CAboutBox.h"
#include "app/CAddressMismatchDialog.h"
#include "app/CAppChat.h"
#include "app/CConfID.h"
#include "app/CConnectDialog.h"
#include "app/CImportDialog.h"
#include "app/CIncomingCallDialog.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "app/KorvanaLink.h"
#include "app/prefs/CPrefDialog.h"
#include "audio/AudioCodecIds.h"
#include "audio/CMemoryAudioBackend.h"
#include "audio/ui/CAudioWind.h"
#include "audio/ui/CBandwidthDialog.h"
#include "chat/dialogs/CChatSpeechWind.h"
#include "chat/dialogs/CChatStyleWind.h"
#include "chat/dialogs/CFilterWind.h"
#include "chat/emoticons/CSmileySelector.h"
#include "chat/ui/CChatInput.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CMisGeekDialog.h"
#include "chat/ui/CTranslateWind.h"
#include "foundation/CRepeater.h"
#include "foundation/ResourceStrings.h"
#include "framework/CMenuCommands.h"
#include "framework/CWindowRegistry.h"
#include "participants/CClientList.h"
#include "participants/ui/CClientListWind.h"
#include "participants/ui/CInfoWindow.h"
#include "tests/app/AppTestSupport.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"
#include "tests/support/AccessibilityChecks.h"
#include "video/pictures/CFlagCatalogue.h"
#include "video/ui/CCameraChooser.h"
#include "video/ui/CChooseImage.h"
#include "video/ui/CClientWind.h"
#include "video/ui/CColorBalance.h"
#include "video/ui/CDriverSettingsDialog.h"
#include "video/ui/CFlagChooser.h"
#include "video/ui/CImageControl.h"
#include "video/ui/CLocalVidWind.h"
#include "video/ui/CVideoOverlay.h"

namespace {

// A window opened for the checks, and how to put it away again.
struct opened_t {
    // The widget the checks inspect; each opener fills it in.
    QWidget* window = nullptr;
    // Does nothing by default, which suits windows the application keeps for itself, such as the
    // main and chat windows.
    std::function<void()> close = [] {};
};

using Opener = std::function<opened_t(TestApp&)>;

// name prefixes every problem reported for the case, so a failure message names the window.
struct window_case_t {
    const char* name;
    Opener open;
};

// Shows, raises and activates the window so qWaitForWindowActive can succeed, and returns a case
// whose close does nothing.
opened_t Shown(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    return {window};
}

// A dialog of the program's table, made as the program makes it, with `fill` putting in
// what the program would show.
Opener Dialog(ResIDT id, std::function<void(CDialogBox*)> fill = {}) {
    // Registers the four dialog families only when this id is not yet in the registry. An id still
    // missing after that stops the whole run with qFatal instead of skipping the window.
    return [id, fill](TestApp& app) {
        CWindowRegistry& registry = CWindowRegistry::Resources();
        if (!registry.HasDialog(id)) {
            CPrefDialog::Register(registry);
            CFilterWind::Register(registry);
            CChatStyleWind::Register(registry);
            CAudioWind::Register(registry);
        }
        // Made with the main window as parent, as the program makes it; close deletes it, so no
        // case leaves a dialog behind.
        CDialogBox* dialog = registry.CreateDialog(id, app.GetMainWind());
        if (!dialog)
            qFatal("no dialog %d", int(id));
        if (fill)
            fill(dialog);
        opened_t opened = Shown(dialog);
        opened.close = [dialog] { delete dialog; };
        return opened;
    };
}

// Adapts a fill written for one dialog class to the registry's CDialogBox by a dynamic_cast to
// that class.
template <class T>
std::function<void(CDialogBox*)> As(std::function<void(T*)> fill) {
    return [fill](CDialogBox* dialog) { fill(dynamic_cast<T*>(dialog)); };
}

// Sets the message text under the program's title; a Cancel button (paired with ok) is added only
// when cancel text is given.
std::function<void(CDialogBox*)> Message(const QString& text, const QString& ok = {},
                                         const QString& cancel = {}) {
    return As<CMessageDialog>([=](CMessageDialog* dialog) {
        dialog->SetUtf8Message(QStringLiteral("Zorvi"), text);
        if (!cancel.isEmpty())
            dialog->AddCancelButton(ok, cancel);
    });
}

// The picker is a top-level window of its own, so it is found among the top-level widgets rather
// than under the chat window.
CSmileySelector* VisibleSelector() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* selector = qobject_cast<CSmileySelector*>(window);
            selector && selector->isVisible())
            return selector;
    }
    return nullptr;
}

// The picker as the user opens it: the chat window's Emoticons button.
opened_t OpenEmoticonPicker(TestApp& app) {
    CChatWind* chat = app.GetChatWind();
    Shown(chat);
    // Clicks the real Emoticons button, found by its pane name, so the picker opens by the same
    // route a user takes; its close hides the picker rather than deleting it.
    Pane<QPushButton>(chat, "EMOT")->click();
    CSmileySelector* selector = VisibleSelector();
    if (!selector)
        qFatal("the emoticon picker did not open");
    return {selector, [selector] { selector->HideSelector(); }};
}

// A text from the application's string list by index, as the alerts show it.
std::string ListString(int index) {
    return getrestring(CAppStrings::kList, index);
}

// A dialog that registers itself on first use, made as the program makes it.
Opener Registered(ResIDT id, void (*registerDialog)(CWindowRegistry&)) {
    // Calls the dialog's own registration only when its id is missing, then opens it through
    // Dialog like any other.
    return [id, registerDialog](TestApp& app) {
        if (!CWindowRegistry::Resources().HasDialog(id))
            registerDialog(CWindowRegistry::Resources());
        return Dialog(id)(app);
    };
}

// Dialog 161 over the flags as they ship.
opened_t FlagChooser(TestApp& app) {
    // Static so the catalogue is built once and kept for the whole run; later calls find the
    // dialog already registered.
    static CFlagCatalogue flags("");
    if (!CWindowRegistry::Resources().HasDialog(CFlagChooser::kDialogID))
        CFlagChooser::Register(CWindowRegistry::Resources(), flags);
    return Dialog(CFlagChooser::kDialogID)(app);
}

// Dialog 166, as the overlay button opens it.
opened_t VideoOverlay(TestApp& app) {
    if (!CWindowRegistry::Resources().HasDialog(CVideoOverlay::kDialogID))
        CVideoOverlay::Register(CWindowRegistry::Resources());
    return Dialog(CVideoOverlay::kDialogID)(app);
}

// A participant's video window, with the notice and its button that our own video is needed.
opened_t OpenParticipantVideo(TestApp& app) {
    // A host whose callbacks do nothing and that reports extended mode off with no pictures
    // folder, so the window runs without the application's client handling.
    struct host_t : IClientWindHost {
        void ClientWindClosing(CClient&) override {}
        void ClientWindClicked(CClient&) override {}
        void ToggleCloseMyVideo(CClient&) override {}
        bool ExtendedMode() const override { return false; }
        std::string PicturesFolder() const override { return {}; }
    };
    // Static so the host, the roster context and the roster, and with them the client handed to
    // the window, stay alive for every run of this opener.
    static host_t host;
    static FakeRosterContext context;
    static CClientList roster(context);
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    // Looked up by the address just recorded; the window below needs this client to exist.
    CClient* alice = roster.FindClient(Addr("10.0.0.1"), false);
    auto* window = new CClientWind(&app, host, *alice, QSize(320, 240));
    window->SetCodecName(QStringLiteral("Motion JPEG"));
    // Turns on the own-video notice so the checks also cover its text and button.
    window->SetOwnVideoNotice(true);
    opened_t opened = Shown(window);
    opened.close = [window] { delete window; };
    return opened;
}

// The audio window on memory devices, as the program makes it.
opened_t OpenAudioWindow(TestApp& app) {
    // Installed before the window is made, so the window opens two memory devices and never the
    // machine's sound hardware.
    app.GetConference().Audio().SetBackendFactory([]() -> std::unique_ptr<IAudioBackend> {
        return std::make_unique<CMemoryAudioBackend>(std::vector<audio_device_info_t>{
            {"Desk Mic", 1, 0, 8000}, {"Desk Speakers", 0, 2, 48000}});
    });
    CAudioWind* window = app.MakeAudioWindow();
    window->Station().SetDeviceWatch(false);
    opened_t opened = Shown(window);
    // Closed through the class's static close rather than by deleting the window.
    opened.close = [] { CAudioWind::CloseAudioWind(); };
    return opened;
}

// Every window and dialog the program opens. A new window adds its line here.
std::vector<window_case_t> Windows() {
    // Each entry pairs the name used in reports with an opener; windows are opened, checked and
    // closed in this order.
    return {
        {"main window", [](TestApp& app) { return Shown(app.GetMainWind()); }},
        {"chat window", [](TestApp& app) { return Shown(app.GetChatWind()); }},
        {"translation", [](TestApp& app) { return Shown(app.GetChat()->TranslateWindow()); }},
        {"emoticon picker", OpenEmoticonPicker},
        {"import reflectors", Dialog(CImportDialog::kDialogID)},
        {"chat filter", Dialog(CFilterWind::kFilterDialogID)},
        {"refused callers", Dialog(CFilterWind::kDenyDialogID)},
        {"keyword styles", Dialog(CChatStyleWind::kDialogID)},
        {"speech voices", Dialog(CChatSpeechWind::kDialogID)},
        {"preferences", Dialog(CPrefDialog::kDialogID)},
        {"about box", Dialog(CAboutBox::kDialogID)},
        {"connecting", Dialog(CConnectDialog::kDialogID, As<CConnectDialog>([](CConnectDialog* d) {
                                  d->SetUp("Test reflector", "reflector.example.org", 25);
                              }))},
        {"address mismatch", Dialog(CAddressMismatchDialog::kDialogID,
                                    As<CAddressMismatchDialog>([](CAddressMismatchDialog* d) {
                                        // Two addresses passed as raw numbers and a reflector
                                        // name, so the dialog has its whole text to lay out.
                                        d->SetUp(0x0100000A, 0x070071CB, "Test reflector");
                                    }))},
        {"unknown private addressee", Dialog(CMisGeekDialog::kDialogID)},
        {"notice",
         Dialog(CMessageDialog::kNoticeDialogID,
                Message(QString::fromStdString(ListString(CAppStrings::kEmptyNickname))))},
        {"message of the day", Dialog(CMessageDialog::kTimedDialogID,
                                      Message(QStringLiteral("Welcome to the test reflector.")))},
        {"fetch error",
         Dialog(140, Message(QStringLiteral("The reflector list could not be fetched."),
                             QStringLiteral("&Try Again"), QStringLiteral("&Cancel")))},
        {"fetch notice",
         Dialog(147, Message(QStringLiteral("Fetching…"), QString(), QStringLiteral("&Cancel")))},
        {"newer version", Dialog(CAppearanceApp::kNewerVersionDialogID,
                                 Message(QStringLiteral("A newer version of Zorvi is available."),
                                         QStringLiteral("&Download"), QStringLiteral("&Later")))},
        {"participant list", [](TestApp& app) { return Shown(app.GetClientListWind()); }},
        {"participant info", [](TestApp& app) { return Shown(app.GetInfoWind()); }},
        {"choose a conference", Dialog(CConfID::kDialogID)},
        {"incoming call", Dialog(CIncomingCallDialog::kDialogID)},
        {"choose a flag", FlagChooser},
        {"participant video", OpenParticipantVideo},
        {"colour balance", [](TestApp& app) { return Shown(app.GetColorBalance()); }},
        {"your video", [](TestApp& app) { return Shown(app.MakeLocalVidWind()); }},
        {"still picture", Registered(CChooseImage::kDialogID, CChooseImage::Register)},
        {"source settings",
         Registered(CDriverSettingsDialog::kDialogID, CDriverSettingsDialog::Register)},
        {"audio window", OpenAudioWindow},
        {"not enough bandwidth",
         Dialog(CAudioWind::kBandwidthDialogID, As<CBandwidthDialog>([](CBandwidthDialog* d) {
                    // A ulaw warning, so the dialog has its numbers filled in when measured.
                    d->SetWarning({kAudioCodecUlaw, 64, 30});
                }))},
        {"G.723.1 options", Dialog(CAudioWind::kG723OptionsDialogID)},
        {"video overlay", VideoOverlay},
        {"image controls",
         [](TestApp& app) { return Shown(CImageControl::MakeImageControl(&app)); }},
    };
}

// An empty ok or cancel leaves the dialog's buttons as Message makes them; text is what the TEXT
// label must show in full.
struct alert_case_t {
    const char* name;
    ResIDT id;
    QString text;
    QString ok;
    QString cancel;
};

// Every alert the program shows, with its longest text.
std::vector<alert_case_t> Alerts() {
    // A long host name so every message that quotes it is at its widest.
    const QString host = QStringLiteral("a-rather-long-reflector-name.conference.example.org");
    return {
        {"empty nickname", 158, QString::fromStdString(ListString(CAppStrings::kEmptyNickname))},
        {"default nickname", 158,
         QString::fromStdString(ListString(CAppStrings::kDefaultNicknameRefused))},
        {"not a number", 158, QStringLiteral("\"12x\" is not a number from 0 to 1000000.")},
        {"bad host", 158,
         QStringLiteral("The host \"%1:99999\" is not a host name or address with an optional "
                        "port.")
             .arg(host)},
        {"unknown host", 158,
         QStringLiteral("The reflector's host \"%1\" could not be found. Check its name and your "
                        "network connection.")
             .arg(host)},
        {"no interface", 158,
         QStringLiteral("No network connection reaches the reflector \"%1\". Check that this "
                        "computer is connected.")
             .arg(host)},
        {"port in use", 158,
         QStringLiteral("Zorvi could not open a network port for the session: other programs use "
                        "them. Quit another conference program and try again.")},
        {"RTP port taken", 158,
         QStringLiteral("The RTP port 24032 is taken by another program. Quit it, or turn RTP off "
                        "in the preferences, and connect again.")},
        {"no threads", 158,
         QStringLiteral("Zorvi could not start the session: the system has no room for more "
                        "threads.")},
        {"time-out", 158,
         QStringLiteral("The reflector \"%1\" did not answer within 25 seconds.").arg(host)},
        {"went silent", 158,
         QStringLiteral("The reflector \"%1\" went silent: nothing was heard for 60 seconds, so "
                        "the session ended.")
             .arg(host)},
        {"no sound", 158,
         QStringLiteral("The sound output device \"Built-in Audio Analog Stereo\" was not found, "
                        "and no other could be opened (Invalid device). The conference goes on "
                        "without sound.")},
        {"bad link", 158,
         QString::fromStdString(
             ParseKorvanaLink("korvana://" + host.toStdString() + ":70000/12").error)},
        {"export failed", 158,
         QStringLiteral("The reflectors could not be written to /home/someone/Documents/a folder "
                        "with a long name/reflectors.txt: Permission denied")},
        {"message of the day", 129,
         QStringLiteral("Welcome to the reflector! Be kind, keep video small, and chat in "
                        "English.\nServer rules: http://reflector.example.org/rules.html\nNext "
                        "maintenance: Sunday 03:00 UTC.")},
        {"fetch failed", 140,
         QStringLiteral("The reflector list at https://lists.example.org/reflectors/all-public-"
                        "reflectors.txt could not be fetched."),
         QStringLiteral("&Try Again"), QStringLiteral("&Cancel")},
        {"fetching", 147,
         QStringLiteral("Fetching https://lists.example.org/reflectors/all-public-reflectors.txt…"),
         QString(), QStringLiteral("&Cancel")},
        {"newer version", 152,
         QStringLiteral("A newer version of Zorvi (17) is available. Open the download page?"),
         QStringLiteral("&Download"), QStringLiteral("&Later")},
    };
}

// Scales the application font for one scope and puts the original back when the scope ends, also
// when a failed check returns early.
class CFontScale {
public:
    explicit CFontScale(double factor) : fOriginal(QApplication::font()) {
        QFont scaled = fOriginal;
        // Example: a 10-point font becomes 15 points at factor 1.5.
        scaled.setPointSizeF(fOriginal.pointSizeF() * factor);
        QApplication::setFont(scaled);
    }
    ~CFontScale() { QApplication::setFont(fOriginal); }

private:
    QFont fOriginal;
};

}  // namespace

// Members are built in order: fEnvironment first sets the private home and environment variables,
// then the empty preference block; the application itself is made in initTestCase.
class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;
    std::unique_ptr<TestApp> fApp;

    // Opens each window in turn, runs `check` on it and gathers what it reports.
    void ForEachWindow(const std::function<QStringList(QWidget*)>& check) {
        // Problems are gathered over every window and asserted once at the end, so one run reports
        // each failing window instead of stopping at the first.
        QStringList problems;
        for (const window_case_t& c : Windows()) {
            opened_t opened = c.open(*fApp);
            // A window that never becomes active is reported, but its checks still run.
            if (!QTest::qWaitForWindowActive(opened.window))
                problems.append(QStringLiteral("%1: never became active").arg(c.name));
            // Layouts settle (after a font change too) before anything is measured.
            QApplication::processEvents();
            for (const QString& problem : check(opened.window))
                problems.append(QStringLiteral("%1: %2").arg(c.name, problem));
            // Closed before the next window opens, so only one window at a time is under test.
            opened.close();
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private slots:
    void initTestCase() {
        // Strings first, since openers read the string list; then preferences from the private
        // home, then the application on the main loop with that block, then Start.
        CAppStrings::Install();
        LoadPreferences(fPreferences);
        fApp = std::make_unique<TestApp>(CRepeaterLoop::Main(), fPreferences);
        fApp->Start();
    }

    void cleanupTestCase() {
        // Quit stops the application and its loop before reset destroys it.
        fApp->Quit();
        fApp.reset();
    }

    void everyControlIsNamedAndEveryWindowIsAWindow() {
        ForEachWindow(&a11y::AccessibilityProblems);
    }

    void tabReachesEveryControlAndComesBack() { ForEachWindow(&a11y::TabCycleProblems); }

    void noTextIsCutOffAtTheDefaultFontOrLarger() {
        // The whole window pass runs once per factor; CFontScale restores the font before the next
        // factor starts.
        for (double factor : {1.0, 1.5}) {
            CFontScale scale(factor);
            ForEachWindow([factor](QWidget* window) {
                QStringList problems;
                for (const QString& problem : a11y::LabelsCutOff(window))
                    problems.append(QStringLiteral("at %1x: %2").arg(factor).arg(problem));
                return problems;
            });
        }
    }

    // The checks themselves catch what they are for: an unnamed field, a repeated mnemonic,
    // a plain widget as a window, a control Tab cannot reach.
    void theChecksCatchPlantedFaults() {
        CReflectWind* main = fApp->GetMainWind();
        Shown(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        // The untouched main window must be clean first, so each planted fault below accounts for
        // exactly the problems it adds.
        QVERIFY(a11y::AccessibilityProblems(main).isEmpty());
        {
            auto* field = new QLineEdit(main);
            field->show();
            const QStringList problems = a11y::AccessibilityProblems(main);
            // The new field without a name is the only new problem.
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems[0].startsWith(QStringLiteral("unnamed control")),
                     qPrintable(problems[0]));
            delete field;
        }
        {
            // Not shown, yet still found: its &N must clash with an N mnemonic the main window
            // already has.
            auto* button = new QPushButton(QStringLiteral("&Nothing"), main);
            const QStringList problems = a11y::AccessibilityProblems(main);
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems[0].startsWith(QStringLiteral("mnemonic N twice")),
                     qPrintable(problems[0]));
            delete button;
        }
        {
            // A bare QWidget with a title is not a window class, so its top-level role check must
            // fail.
            QWidget plain;
            plain.setWindowTitle(QStringLiteral("Plain"));
            QVERIFY(a11y::AccessibilityProblems(&plain).join(QString()).contains(
                QStringLiteral("top-level role is not a window")));
        }
        {
            // A field that keeps Tab for itself traps the keyboard.
            auto* trap = new QTextEdit(main);
            // Added to the layout so the text field takes part in the window's tab order.
            main->layout()->addWidget(trap);
            trap->show();
            const QStringList problems = a11y::TabCycleProblems(main);
            QVERIFY2(problems.join(QString()).contains(QStringLiteral("Tab stays in")),
                     qPrintable(problems.join(QLatin1Char('\n'))));
            delete trap;
        }
    }

    void alertsShowTheirWholeTextAtEveryFontSize() {
        const QString shots = qEnvironmentVariable("ZORVI_SCREENSHOT_DIR");
        QStringList problems;
        for (double factor : {1.0, 1.5}) {
            CFontScale scale(factor);
            for (const alert_case_t& c : Alerts()) {
                opened_t opened = Dialog(c.id, Message(c.text, c.ok, c.cancel))(*fApp);
                // Exposed, not active, is enough here: only the drawn geometry is measured.
                QVERIFY(QTest::qWaitForWindowExposed(opened.window));
                // The label named TEXT must carry the exact message, so the measurement is of the
                // real text.
                auto* text = Pane<QLabel>(opened.window, "TEXT");
                QCOMPARE(text->text(), c.text);
                // The label's needed height fits its box, and the box fits in the dialog.
                if (text->heightForWidth(text->width()) > text->height() ||
                    !opened.window->rect().contains(text->geometry()))
                    problems.append(QStringLiteral("%1 at %2x: needs %3 pixels, has %4")
                                        .arg(QLatin1String(c.name))
                                        .arg(factor)
                                        .arg(text->heightForWidth(text->width()))
                                        .arg(text->height()));
                // The dialog must present itself to assistive tools as an alert whose description
                // is the whole message, which is what a screen reader announces.
                QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(opened.window);
                QCOMPARE(alert->role(), QAccessible::AlertMessage);
                QCOMPARE(alert->text(QAccessible::Description), c.text);
                // Saves to the folder as alert-<name>-<factor>x.png, for example
                // alert-time-out-1x.png at the default size.
                if (!shots.isEmpty())
                    opened.window->grab().save(QStringLiteral("%1/alert-%2-%3x.png")
                                                   .arg(shots, QLatin1String(c.name))
                                                   .arg(factor));
                opened.close();
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void theChatWindowOpensInTheInputAndTabLeavesIt() {
        CChatWind* chat = fApp->GetChatWind();
        // Hidden and shown again, so the check sees the focus the window gives itself on opening.
        chat->hide();
        Shown(chat);
        QVERIFY(QTest::qWaitForWindowActive(chat));
        CChatInput* input = chat->GetInput();
        // On opening, keyboard focus must be in the input.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(input));
        struct Case {
            const char* name;
            const char* typed;
            Qt::KeyboardModifiers modifiers;
        };
        // Nobody is in the conference, so no name completes: every Tab moves on.
        for (const Case& c : {Case{"empty", "", {}}, Case{"a word", "hello al", {}},
                              Case{"control", "hello", Qt::ControlModifier}}) {
            // Each case starts from an empty, focused input, types its text, then presses Tab:
            // focus must leave and the text must stay as typed, so Tab neither completed a name
            // nor inserted a tab character.
            input->setFocus();
            input->ClearInputText();
            QTest::keyClicks(input, QString::fromLatin1(c.typed));
            QTest::keyClick(input, Qt::Key_Tab, c.modifiers);
            QVERIFY2(QApplication::focusWidget() != input, c.name);
            QCOMPARE(input->toPlainText(), QString::fromLatin1(c.typed));
        }
        input->setFocus();
        // Shift+Tab must leave the input as well.
        QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != input);
    }

    void theEmoticonPickerTypesByArrowKeysAndReturn() {
        CChatWind* chat = fApp->GetChatWind();
        Shown(chat);
        QVERIFY(QTest::qWaitForWindowActive(chat));
        chat->GetInput()->ClearInputText();
        // From the keyboard: the Emoticons button by its mnemonic, then the picker.
        QTest::keyClick(chat, Qt::Key_M, Qt::AltModifier);
        // QTRY_VERIFY keeps the loop turning until the picker is visible, since it opens through
        // events.
        QTRY_VERIFY(VisibleSelector() != nullptr);
        CSmileySelector* picker = VisibleSelector();
        QVERIFY(QTest::qWaitForWindowActive(picker));
        // More than two cells, so index 1 is a real second cell with one more after it.
        QVERIFY(picker->GetCellCount() > 2);
        QTest::keyClick(picker, Qt::Key_Right);  // rings the first
        QTest::keyClick(picker, Qt::Key_Right);  // the second
        // The first Right rings cell 0, the second moves to cell 1.
        QCOMPARE(picker->GetHovered(), 1);
        // The picker's first accessible child is its list, with one accessible item per cell.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker)->child(0);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), picker->GetCellCount());
        // The focused item must be cell 1 by name and marked selected, so a screen reader reads
        // out the hovered emoticon.
        QAccessibleInterface* item = list->focusChild();
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), picker->CellName(1));
        QVERIFY(item->state().selected);
        const QString code = picker->CellCode(1);
        // Return types the cell's code into the input and hides the picker.
        QTest::keyClick(picker, Qt::Key_Return);
        QVERIFY(!picker->isVisible());
        QCOMPARE(chat->GetInput()->toPlainText(), code);
        chat->GetInput()->ClearInputText();
    }

    // The frequent commands have the desktop's keys, in every window's menus, as the README
    // lists them.
    void theFrequentCommandsHaveTheKeysTheReadmeLists() {
        // ZORVI_SOURCE_DIR must name the source tree; if README.md cannot be opened the test
        // fails.
        QFile readme(qEnvironmentVariable("ZORVI_SOURCE_DIR") + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString listed = QString::fromUtf8(readme.readAll());
        // Command numbers paired with the key-sequence text that each window's menus and the
        // README table must show.
        const std::pair<CommandT, QString> keys[] = {
            {27, QStringLiteral("Ctrl+,")},         {10000, QStringLiteral("Ctrl+1")},
            {10001, QStringLiteral("Ctrl+2")},      {10004, QStringLiteral("Ctrl+3")},
            {1028, QStringLiteral("Ctrl+Shift+M")}, {4, QStringLiteral("Ctrl+W")},
            {10, QStringLiteral("Ctrl+Q")},         {10012, QStringLiteral("F1")},
        };
        for (QWidget* window : {static_cast<QWidget*>(fApp->GetMainWind()),
                                static_cast<QWidget*>(fApp->GetChatWind())}) {
            // Maps each command to its shortcut over all menus of one window; a later action with
            // the same command replaces the earlier one.
            QMap<CommandT, QKeySequence> shortcuts;
            for (QMenu* menu : window->findChildren<QMenu*>()) {
                for (QAction* action : menu->actions())
                    shortcuts.insert(CMenuCommands::GetCommand(action), action->shortcut());
            }
            for (const auto& [command, sequence] : keys) {
                // A command missing from the menus yields an empty QKeySequence, which fails the
                // comparison.
                QCOMPARE(shortcuts.value(command), QKeySequence(sequence));
                // The README must show the key as a table cell, for example "| Ctrl+W |".
                QVERIFY2(listed.contains(QStringLiteral("| %1 |").arg(sequence)),
                         qPrintable(sequence));
            }
        }
    }

    // What a screen reader reads in the two long-lived windows (ZORVI_A11Y_DUMP=1 prints it).
    void theTreeReadsAsAScreenReaderWould() {
        for (QWidget* window : {static_cast<QWidget*>(fApp->GetMainWind()),
                                static_cast<QWidget*>(fApp->GetChatWind())}) {
            Shown(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            QApplication::processEvents();
            QStringList lines;
            // DumpTree fills the lines from depth 0. More than ten lines, with the first starting
            // "Window \"", means the window presents a real tree under a window role.
            a11y::DumpTree(QAccessible::queryAccessibleInterface(window), 0, &lines);
            QVERIFY2(lines.size() > 10, qPrintable(lines.join(QLatin1Char('\n'))));
            QVERIFY(lines[0].startsWith(QStringLiteral("Window \"")));
            if (qEnvironmentVariableIsSet("ZORVI_A11Y_DUMP"))
                qInfo().noquote() << lines.join(QLatin1Char('\n'));
        }
    }
};

// QTEST_MAIN makes the QApplication and runs the private slots in declaration order, with
// initTestCase first and cleanupTestCase last.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_qtest.moc"
