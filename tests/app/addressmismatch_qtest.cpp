// Dialog 144, the address mismatch: what it shows, each answer, and the accepted address kept
// in the settings file ('PREF' 'EXTA') for the next session.
#include <arpa/inet.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/AppResources.h"
#include "app/CAddressMismatchDialog.h"
#include "app/CAppConferenceSettings.h"
#include "framework/CDialogHandler.h"
#include "framework/FrameworkTypes.h"
#include "framework/PaneID.h"
#include "settings/CPrefBlock.h"
#include "tests/support/Panes.h"
#include "tests/support/TempHome.h"

class AddressMismatchTest : public QObject {
    Q_OBJECT

    TempHome fHome;
    // Both settings objects in the second test are built over this one block, so whatever one
    // stores, the next one constructed reads back.
    CPrefBlock fPreferences;  // the defaults

private slots:
    void initTestCase() { RegisterAppWindows(); }

    void showsBothAddressesAndTheReflectorAndReturnsEachAnswer() {
        struct Case {
            const char* button;
            MessageT answer;
        };
        // Each case answers a newly opened dialog by clicking one button, found by its pane name,
        // and expects the handler to return that button's message.
        for (const Case c : {Case{"OKAY", kMessageOK}, Case{"CNCL", kMessageCancel}}) {
            CDialogHandler handler(CAddressMismatchDialog::kDialogID, nullptr);
            auto* dialog = dynamic_cast<CAddressMismatchDialog*>(handler.GetDialog());
            QVERIFY(dialog);
            // inet_addr gives network byte order, and the labels checked below must show the same
            // dotted form again.
            dialog->SetUp(inet_addr("192.168.1.20"), inet_addr("203.0.113.7"),
                          "Reflector <b>One</b>");
            QCOMPARE(Pane<QLabel>(dialog, "LOCL")->text(), QStringLiteral("192.168.1.20"));
            QCOMPARE(Pane<QLabel>(dialog, "EXTN")->text(), QStringLiteral("203.0.113.7"));
            // The reflector name carries markup; the PlainText check below proves the label shows
            // it literally rather than rendering bold.
            QCOMPARE(Pane<QLabel>(dialog, "REFL")->text(), QStringLiteral("Reflector <b>One</b>"));
            QCOMPARE(Pane<QLabel>(dialog, "REFL")->textFormat(), Qt::PlainText);
            QVERIFY(!Pane<QLabel>(dialog, "EXTN")->accessibleName().isEmpty());
            // ZORVI_SCREENSHOT_MS keeps the dialog up long enough to photograph it.
            QTimer::singleShot(
                qEnvironmentVariableIntValue("ZORVI_SCREENSHOT_MS") + 50, dialog,
                [dialog, c] { dialog->findChild<QPushButton*>(QLatin1String(c.button))->click(); });
            // RunUntilAnswered stays in the dialog until the timer clicks, at least 50 ms later,
            // and returns the message of the clicked button.
            QCOMPARE(handler.RunUntilAnswered(), c.answer);
        }
    }

    void theAcceptedAddressIsKeptForTheNextSession() {
        {
            CAppConferenceSettings settings(fPreferences);
            // A block that has never stored an address reports 0.
            QCOMPARE(settings.StoredPublicAddress(), 0u);
            settings.StorePublicAddress(inet_addr("203.0.113.7"));
        }
        CAppConferenceSettings later(fPreferences);  // a new session reads the settings file again
        QCOMPARE(later.StoredPublicAddress(), uint32_t(inet_addr("203.0.113.7")));
        // A second store replaces the first, and a temporary settings object built afterwards
        // reads the newer value.
        later.StorePublicAddress(inet_addr("198.51.100.1"));
        QCOMPARE(CAppConferenceSettings(fPreferences).StoredPublicAddress(),
                 uint32_t(inet_addr("198.51.100.1")));
    }
};

QTEST_MAIN(AddressMismatchTest)
#include "addressmismatch_qtest.moc"
