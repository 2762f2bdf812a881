/*
 * Drives the preferences dialog in two ways: as a plain widget, and through
 * CPrefWind::DoPreferences with fBlock. It checks that each pane can be found by its ID, that
 * fields sit in the right sections, that packet sizes are validated, that OK saves, that Cancel
 * after Defaults keeps the old values, and that the chooser hooks work. init gives each test a
 * fresh temporary home, installs a CPrefStore as CPref's global store and resets fBlock to
 * defaults. While DoPreferences blocks, dialog actions run from a timer. Afterwards the tests
 * check what OK or Cancel left in fBlock and in the store.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/prefs/CPrefDialog.h"
#include "app/prefs/CPrefWind.h"
#include "framework/CWindowRegistry.h"
#include "settings/CPref.h"
#include "settings/CPrefBlock.h"
#include "settings/CPreferences.h"
#include "tests/support/TempHome.h"

// Dialog 128 driven through its panes, found by their four-character IDs.
class PrefDialogTest : public QObject {
    Q_OBJECT

private:
    // Created before the store, whose file lies in this home's config folder, and destroyed after
    // it.
    std::unique_ptr<TempHome> fHome;
    // CPref::SetStore is handed a raw pointer to this store, so cleanup unsets the global before
    // the store is destroyed.
    std::unique_ptr<CPrefStore> fStore;
    // init resets it to defaults, so values set by one test never reach the next.
    CPrefBlock fBlock;  // the application's block, as the dialog edits it

    template <typename T>
    static T* Pane(QWidget* dialog, const char* id) {
        // The pane's object name is its ID, and findChild<T*> also returns null when the pane has
        // another type; qFatal then aborts the whole run, not just this test.
        T* pane = dialog->findChild<T*>(QString::fromLatin1(id));
        if (!pane)
            qFatal("no pane %s", id);
        return pane;
    }

    static CPrefDialog* OpenDialog() {
        // Looks the dialog up in the window registry by its dialog ID, so a step that fires while
        // no dialog is open aborts the run.
        auto* dialog = dynamic_cast<CPrefDialog*>(FindWindowByID(CPrefDialog::kDialogID));
        if (!dialog)
            qFatal("the preferences dialog is not open");
        return dialog;
    }

    // Runs DoPreferences; each step acts on the open dialog in a pass of its own, so what a
    // click set off has been handled before the next step looks. The timer goes with the
    // run, so no step is left over for the next dialog.
    bool RunDialog(std::vector<std::function<void(CPrefDialog*)>> steps) {
        QTimer timer;
        std::size_t next = 0;
        // The lambda holds next and steps by reference; both live on this frame as long as the
        // timer does. Once every step has run, the timer keeps firing and does nothing until some
        // step has closed the dialog.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next < steps.size())
                steps[next++](OpenDialog());
        });
        timer.start(20);
        // The timer starts before this call, so its steps run inside the dialog's own loop; the
        // result is true in these tests only when OK closed the dialog.
        return CPrefWind::DoPreferences(nullptr, fBlock);
    }

    static void Click(CPrefDialog* dialog, const char* id) {
        QTest::mouseClick(Pane<QPushButton>(dialog, id), Qt::LeftButton);
    }

private slots:
    void init() {
        fHome = std::make_unique<TempHome>();
        fStore = std::make_unique<CPrefStore>(fHome->Config() + "/zorvi.plist");
        CPref::SetStore(fStore.get());
        // With this off, the QTIM and BOSS panes are hidden; panesCarryTheirIDs checks both
        // states.
        CPreferences::SetCMVForTesting(false);
        fBlock.SetDefaults();
    }
    void cleanup() {
        // The global pointer is cleared first so that CPref is never left pointing at a destroyed
        // store.
        CPref::SetStore(nullptr);
        fStore.reset();
        fHome.reset();
    }

    void panesCarryTheirIDs() {
        CPrefDialog dialog(nullptr);
        const char* ids[] = {"CHTM", "CTTL", "SESS", "COPN", "VIDS", "MAXF", "CQIT",
                             "MOTD", "IPAD", "RTPE", "LSTN", "LFPS", "QTIM", "AUTO",
                             "VERS", "CLOG", "VIDB", "BOSS", "TYPE", "BTXT", "LVAP",
                             "PKSZ", "CNTR", "FLAG", "FLGV", "DFLT", "LOGV"};
        // Every ID must exist as a child, even the panes that stay hidden once shown.
        for (const char* id : ids)
            QVERIFY2(dialog.findChild<QWidget*>(QString::fromLatin1(id)), id);
        dialog.show();
        QVERIFY(!Pane<QCheckBox>(&dialog, "QTIM")->isVisible());
        QVERIFY(!Pane<QCheckBox>(&dialog, "BOSS")->isVisible());
        // This stays on until the next init turns it off again.
        CPreferences::SetCMVForTesting(true);
        CPrefDialog extended(nullptr);
        extended.show();
        QVERIFY(Pane<QCheckBox>(&extended, "BOSS")->isVisible());
    }

    // Settings sit in titled sections, so a newcomer finds them by subject.
    void fieldsSitInTheirSections() {
        CPrefDialog dialog(nullptr);
        const std::pair<const char*, QString> placed[] = {
            {"BTXT", "Identity"}, {"FLAG", "Identity"}, {"PKSZ", "Network"},
            {"LSTN", "Network"},  {"VIDS", "Video"},    {"MAXF", "Video"},
            {"CLOG", "Chat"},     {"LVAP", "Chat"},     {"VERS", "General"}};
        for (const auto& [id, section] : placed) {
            auto* box = qobject_cast<QGroupBox*>(Pane<QWidget>(&dialog, id)->parentWidget());
            // Ampersand mnemonic markers are removed first, so a title "&Network" matches
            // "Network".
            QVERIFY2(box && box->title().remove(QLatin1Char('&')) == section, id);
        }
    }

    // Rows on both sides of each bound: 400 and 1500 are accepted, 399, 1501 and an empty field
    // are refused.
    void packetSizeRangeDecidesWhetherOkCloses_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("closes");
        QTest::newRow("399") << "399" << false;
        QTest::newRow("400") << "400" << true;
        QTest::newRow("1500") << "1500" << true;
        QTest::newRow("1501") << "1501" << false;
        QTest::newRow("empty") << "" << false;
    }
    void packetSizeRangeDecidesWhetherOkCloses() {
        QFETCH(QString, size);
        QFETCH(bool, closes);
        bool stayedOpen = false;
        // When OK closes the dialog, DoPreferences returns and the timer is destroyed, so the
        // second step never runs and stayedOpen stays false.
        bool ok = RunDialog({
            [size](CPrefDialog* dialog) {
                Pane<QLineEdit>(dialog, "PKSZ")->setText(size);
                Click(dialog, "OKAY");
            },
            [size, &stayedOpen](CPrefDialog* dialog) {
                auto* field = Pane<QLineEdit>(dialog, "PKSZ");
                auto* allowed = Pane<QLabel>(dialog, "PKSE");
                // A refused size leaves the dialog open, with the field's text selected and the
                // PKSE label naming the range.
                stayedOpen = dialog->isVisible() && field->selectedText() == size &&
                             allowed->isVisible() && allowed->text().contains("400 to 1500");
                Click(dialog, "CNCL");
            },
        });
        QCOMPARE(ok, closes);
        QCOMPARE(stayedOpen, !closes);
        if (closes)
            QCOMPARE(fBlock.GetPacketSize(), size.toInt());
        else
            QCOMPARE(fBlock.GetPacketSize(), 550);
    }

    void okSavesTheFieldsAndClampsTheFrameRate() {
        bool ok = RunDialog({[](CPrefDialog* dialog) {
            Pane<QLineEdit>(dialog, "PKSZ")->setText("1200");
            // A frame rate of 0 is saved as 1.
            Pane<QLineEdit>(dialog, "MAXF")->setText("0");
            // Combo index 4 is saved as video size 5.
            Pane<QComboBox>(dialog, "VIDS")->setCurrentIndex(4);
            Pane<QCheckBox>(dialog, "CLOG")->setChecked(true);
            Pane<QLineEdit>(dialog, "BTXT")->setText(QStringLiteral("Café"));
            Click(dialog, "OKAY");
        }});
        QVERIFY(ok);
        QCOMPARE(fBlock.GetPacketSize(), 1200);
        QCOMPARE(fBlock.GetMaxFrameRate(), 1);
        QCOMPARE(fBlock.GetVideoSize(), 5);
        QVERIFY(fBlock.GetLogChat());
        // The é is stored as a single byte, not as UTF-8's two.
        QCOMPARE(QByteArray(fBlock.GetVidBannerText()), QByteArray("Caf\x8e"));
        bool usePlist = false;
        // Read returns 0 when the key is present; OK also writes through to the store file.
        QCOMPARE(fStore->Read("kUsePlist", &usePlist), 0);
        QVERIFY(usePlist);
        int size = 0;
        QCOMPARE(fStore->Read("kMaxPacketSize", &size), 0);
        QCOMPARE(size, 1200);
        QVERIFY(QFile::exists(QString::fromStdString(fHome->Config() + "/zorvi.plist")));
    }

    void cancelAfterDefaultsRestoresTheEarlierValues() {
        // The values are changed in the block only, so nothing reaches the store.
        preferences_t block = fBlock.Values();
        block.maxPacketSize = 1000;
        block.logChat = 1;
        fBlock.SetValues(block);
        QString sizeAfterDefaults;
        bool logAfterDefaults = true;
        bool ok = RunDialog({
            [](CPrefDialog* dialog) { Click(dialog, "DFLT"); },
            [&](CPrefDialog* dialog) {
                sizeAfterDefaults = Pane<QLineEdit>(dialog, "PKSZ")->text();
                logAfterDefaults = Pane<QCheckBox>(dialog, "CLOG")->isChecked();
                Click(dialog, "CNCL");
            },
        });
        QVERIFY(!ok);
        // Defaults resets the fields only; Cancel then leaves the block as it was before the
        // dialog opened.
        QCOMPARE(sizeAfterDefaults, QStringLiteral("550"));
        QVERIFY(!logAfterDefaults);
        QCOMPARE(fBlock.GetPacketSize(), 1000);
        QVERIFY(fBlock.GetLogChat());
        int size = 0;
        // -1 shows that the key was never written.
        QCOMPARE(fStore->Read("kMaxPacketSize", &size), -1);  // nothing written
    }

    void choosersFillTheirFieldsUntilOk() {
        // These static hooks stand in for the interactive choosers, so they stay installed for
        // later tests until they are reset.
        CPrefDialog::SetFlagChooser([](std::string* name, std::string* description) {
            *name = "World:France.png";
            *description = "France";
            return true;
        });
        CPrefDialog::SetLogViewerChooser([](std::string* path) {
            *path = "/usr/bin/less";
            return true;
        });
        QStringList seen;
        bool ok = RunDialog({
            [&](CPrefDialog* dialog) {
                seen << Pane<QPushButton>(dialog, "FLAG")->text();
                Click(dialog, "FLAG");
            },
            [](CPrefDialog* dialog) { Click(dialog, "LOGV"); },
            [&](CPrefDialog* dialog) {
                seen << Pane<QPushButton>(dialog, "FLAG")->text()
                     << Pane<QLineEdit>(dialog, "LVAP")->text();
                Click(dialog, "OKAY");
            },
        });
        // The flag button's label changes from the prompt to the chosen description.
        QCOMPARE(seen, (QStringList{QStringLiteral("Choose &Flag…"), QStringLiteral("France"),
                                    QStringLiteral("/usr/bin/less")}));
        // The hooks are reset before the checks that follow, so a failure there does not leave
        // them installed.
        CPrefDialog::SetFlagChooser(nullptr);
        CPrefDialog::SetLogViewerChooser(nullptr);
        QVERIFY(ok);
        QCOMPARE(QByteArray(fBlock.GetFlagName()), QByteArray("World:France.png"));
        QCOMPARE(QByteArray(fBlock.GetLogViewer()), QByteArray("/usr/bin/less"));
        char description[300];
        // The store keeps the flag's description, while the block keeps its name.
        QCOMPARE(fStore->Read("kChooseFlag", description, sizeof(description)), 0);
        QCOMPARE(QByteArray(description), QByteArray("France"));
    }
};

// Builds the application object and runs each private slot in turn, with init and cleanup around
// each one.
QTEST_MAIN(PrefDialogTest)
#include "prefdialog_qtest.moc"
