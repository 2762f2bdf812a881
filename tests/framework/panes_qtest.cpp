/*
 * Checks the pane-level framework pieces. These are four-character codes and their text form, and
 * finding widgets by a pane ID kept in the object name. They also include a window that hears its
 * bound controls as messages and only hides on close, and the registry that builds windows from a
 * number. Each test makes its own widgets on the stack or under a parent. The one entry registered
 * in the program's own table is removed again before the last test ends.
 */
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "framework/CCommander.h"
#include "framework/CWindow.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/LListener.h"
#include "framework/PaneID.h"

// FourCC puts the first character into the high byte, and this is checked at compile time.
static_assert(FourCC("LOCL") == 0x4C4F434Cu);

namespace {

// A window that listens to its own controls, as the program's windows do.
class ListeningWindow : public CWindow, public LListener {
public:
    // The window listens to itself, so messages broadcast by its own controls come back to
    // ListenToMessage.
    explicit ListeningWindow(CCommander* super) : CWindow(super) { AddListener(this); }
    void ListenToMessage(MessageT message, intptr_t parameter) override {
        fHeard.push_back({message, parameter});
    }
    std::vector<std::pair<MessageT, intptr_t>> fHeard;
};

}  // namespace

class PanesTest : public QObject {
    Q_OBJECT

private slots:
    // Text shorter than four characters is padded with spaces, and longer text is cut after four.
    // Converting back always gives four characters, so "ab" returns as "ab  " and "" as four
    // spaces.
    void fourCharCodesConvertBothWays() {
        struct Case {
            const char* text;
            uint32_t code;
            const char* back;
        };
        const Case cases[] = {
            {"LOCL", 0x4C4F434C, "LOCL"}, {"  en", 0x2020656E, "  en"},
            {"h263", 0x68323633, "h263"}, {"ab", 0x61622020, "ab  "},
            {"", 0x20202020, "    "},     {"toolong", 0x746F6F6C, "tool"},
        };
        for (const Case& c : cases) {
            QCOMPARE(FourCharCodeFromText(c.text), c.code);
            QCOMPARE(FourCharCodeToText(c.code), std::string(c.back));
        }
        // Bytes outside printable ASCII, zero among them, are kept unchanged in the text.
        QCOMPARE(FourCharCodeToText(0x00FF7F80), std::string("\x00\xFF\x7F\x80", 4));
    }

    void panesAreFoundByTheirID() {
        QWidget window;
        SetPaneID(&window, FourCC("WIND"));
        auto* controls = new QWidget(&window);
        SetPaneID(controls, FourCC("CNTL"));
        auto* local = new QLabel(controls);
        SetPaneID(local, FourCC("LOCL"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(controls);

        // SetPaneID stores the code's text as the object name, which is why findChild by name
        // finds the pane.
        QCOMPARE(local->objectName(), QStringLiteral("LOCL"));
        QCOMPARE(window.findChild<QLabel*>("LOCL"), local);  // what the tests of windows use
        QCOMPARE(FindPaneByID(&window, FourCC("LOCL")), static_cast<QWidget*>(local));
        QCOMPARE(FindPaneByID(&window, FourCC("WIND")), &window);
        QCOMPARE(FindPaneByID<QLabel>(&window, FourCC("LOCL")), local);
        // The templated lookup returns nullptr when the pane it finds is not of the class asked
        // for.
        QCOMPARE(FindPaneByID<QLabel>(&window, FourCC("CNTL")), nullptr);  // wrong class
        QCOMPARE(FindPaneByID(&window, FourCC("NONE")), nullptr);
        // A null root is accepted and finds nothing.
        QCOMPARE(FindPaneByID(nullptr, FourCC("LOCL")), nullptr);

        QCOMPARE(GetPaneID(local), FourCC("LOCL"));
        local->setObjectName("notanid");
        // An object name other than a code's text reads back as ID 0.
        QCOMPARE(GetPaneID(local), 0u);
    }

    void windowsHearTheirControlsAndMayOnlyHide() {
        CCommander application;
        ListeningWindow window(&application);
        auto* quick = new QCheckBox("Quick connect", &window);
        SetPaneID(quick, FourCC("QUIK"));
        // After binding, each click broadcasts the code as the message, with the check state as
        // the parameter: 1 after the first click and 0 after the second.
        window.BindButton(quick, FourCC("QUIK"));
        window.show();

        quick->click();
        quick->click();
        using Heard = std::pair<MessageT, intptr_t>;
        QCOMPARE(window.fHeard, (std::vector<Heard>{{MessageT(FourCC("QUIK")), 1},
                                                    {MessageT(FourCC("QUIK")), 0}}));

        bool enabled = false, usesMark = false;
        uint16_t mark = 0;
        std::string name;
        window.FindCommandStatus(CWindow::kCommandClose, enabled, usesMark, mark, name);
        QVERIFY(enabled);

        // Close is obeyed and returns true whether or not hide-on-close is set, and in both cases
        // the window ends up hidden rather than destroyed.
        window.SetHideOnClose(true);
        QVERIFY(window.ObeyCommand(CWindow::kCommandClose, nullptr));
        QVERIFY(!window.isVisible());
        window.show();
        window.SetHideOnClose(false);
        QVERIFY(window.ObeyCommand(CWindow::kCommandClose, nullptr));
        QVERIFY(!window.isVisible());
        // Everything else goes up the chain.
        QVERIFY(!window.ObeyCommand(1025, nullptr));
    }

    // RegisterWindow maps a number to a factory that receives the super commander. CreateWindow
    // tags the result with that number, so GetWindowID can read it back and FindWindowByID can
    // find the window once it is shown.
    void windowsAreCreatedByNumber() {
        CWindowRegistry registry;
        CCommander application;
        CCommander* givenSuper = nullptr;
        registry.RegisterWindow(134, [&](CCommander* super) {
            givenSuper = super;
            auto* window = new QWidget;
            window->setWindowTitle("Main");
            return window;
        });
        QVERIFY(registry.HasWindow(134));
        QVERIFY(!registry.HasDialog(134));

        // The caller owns the created widget; the unique_ptr deletes it at the end of the slot.
        std::unique_ptr<QWidget> window(registry.CreateWindow(134, &application));
        QVERIFY(window);
        QCOMPARE(givenSuper, &application);
        QCOMPARE(GetWindowID(window.get()), ResIDT(134));
        window->show();
        QCOMPARE(FindWindowByID(134), window.get());

        // Creating from a number that is unknown or unregistered yields nullptr.
        QCOMPARE(registry.CreateWindow(135, &application), nullptr);
        QCOMPARE(FindWindowByID(135), nullptr);
        registry.Unregister(134);
        QCOMPARE(registry.CreateWindow(134, &application), nullptr);

        // The program's own table is the one CreateWindow reads.
        CWindowRegistry::Resources().RegisterWindow(160, [](CCommander*) { return new QWidget; });
        // The free CreateWindow takes only a number and reads CWindowRegistry::Resources(). The
        // entry is removed afterwards, so other tests see the table unchanged.
        std::unique_ptr<QWidget> balance(CreateWindow(160));
        QCOMPARE(GetWindowID(balance.get()), ResIDT(160));
        CWindowRegistry::Resources().Unregister(160);
    }
};

QTEST_MAIN(PanesTest)
#include "panes_qtest.moc"
