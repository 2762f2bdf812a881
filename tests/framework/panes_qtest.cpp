#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "framework/CCommander.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

static_assert(FourCC("LOCL") == 0x4C4F434Cu);

class PanesTest : public QObject {
    Q_OBJECT

private slots:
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

        QCOMPARE(local->objectName(), QStringLiteral("LOCL"));
        QCOMPARE(window.findChild<QLabel*>("LOCL"), local);  // what the tests of windows use
        QCOMPARE(FindPaneByID(&window, FourCC("LOCL")), static_cast<QWidget*>(local));
        QCOMPARE(FindPaneByID(&window, FourCC("WIND")), &window);
        QCOMPARE(FindPaneByID<QLabel>(&window, FourCC("LOCL")), local);
        QCOMPARE(FindPaneByID<QLabel>(&window, FourCC("CNTL")), nullptr);  // wrong class
        QCOMPARE(FindPaneByID(&window, FourCC("NONE")), nullptr);
        QCOMPARE(FindPaneByID(nullptr, FourCC("LOCL")), nullptr);

        QCOMPARE(GetPaneID(local), FourCC("LOCL"));
        local->setObjectName("notanid");
        QCOMPARE(GetPaneID(local), 0u);
    }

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

        std::unique_ptr<QWidget> window(registry.CreateWindow(134, &application));
        QVERIFY(window);
        QCOMPARE(givenSuper, &application);
        QCOMPARE(GetWindowID(window.get()), ResIDT(134));
        window->show();
        QCOMPARE(FindWindowByID(134), window.get());

        QCOMPARE(registry.CreateWindow(135, &application), nullptr);
        QCOMPARE(FindWindowByID(135), nullptr);
        registry.Unregister(134);
        QCOMPARE(registry.CreateWindow(134, &application), nullptr);

        // The program's own table is the one CreateWindow reads.
        CWindowRegistry::Resources().RegisterWindow(160, [](CCommander*) { return new QWidget; });
        std::unique_ptr<QWidget> balance(CreateWindow(160));
        QCOMPARE(GetWindowID(balance.get()), ResIDT(160));
        CWindowRegistry::Resources().Unregister(160);
    }
};

QTEST_MAIN(PanesTest)
#include "panes_qtest.moc"
