#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "TempHome.h"
#include "app/prefs/CPref.h"
#include "app/prefs/CPrefDialog.h"
#include "app/prefs/CPrefWind.h"
#include "app/prefs/CPreferences.h"

// Dialog 128 driven through its panes, found by their four-character IDs.
class PrefDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempHome> fHome;
    std::unique_ptr<CPrefStore> fStore;

    template <typename T>
    static T* Pane(QWidget* dialog, const char* id) {
        T* pane = dialog->findChild<T*>(QString::fromLatin1(id));
        if (!pane)
            qFatal("no pane %s", id);
        return pane;
    }

    // Runs DoPreferences with `steps` applied to the open dialog.
    static bool RunDialog(const std::function<void(CPrefDialog*)>& steps) {
        QTimer::singleShot(0, [steps] {
            auto* dialog = qobject_cast<CPrefDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                qFatal("the preferences dialog is not open");
            steps(dialog);
        });
        return CPrefWind::DoPreferences(nullptr);
    }

private slots:
    void init() {
        fHome = std::make_unique<TempHome>();
        fStore = std::make_unique<CPrefStore>(fHome->Config() + "/zorvi.plist");
        CPref::SetStore(fStore.get());
        CPreferences::SetCMVForTesting(false);
        CPrefWind::SetDefaultValues();
    }
    void cleanup() {
        CPref::SetStore(nullptr);
        fStore.reset();
        fHome.reset();
    }

    void panesCarryTheirIDs() {
        CPrefDialog dialog;
        const char* ids[] = {"CHTM", "CTTL", "SESS", "COPN", "VIDS", "MAXF", "CQIT",
                             "MOTD", "IPAD", "RTPE", "LSTN", "LFPS", "QTIM", "AUTO",
                             "VERS", "CLOG", "VIDB", "BOSS", "TYPE", "BTXT", "LVAP",
                             "PKSZ", "CNTR", "FLAG", "FLGV", "DFLT", "LOGV"};
        for (const char* id : ids)
            QVERIFY2(dialog.findChild<QWidget*>(QString::fromLatin1(id)), id);
        dialog.show();
        QVERIFY(!Pane<QCheckBox>(&dialog, "QTIM")->isVisible());
        QVERIFY(!Pane<QCheckBox>(&dialog, "BOSS")->isVisible());
        CPreferences::SetCMVForTesting(true);
        CPrefDialog extended;
        extended.show();
        QVERIFY(Pane<QCheckBox>(&extended, "BOSS")->isVisible());
    }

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
        CPrefDialog dialog;
        preferences_t block;
        CPrefWind::GetCurrentPrefs(&block);
        dialog.SetAllFields(block);
        dialog.show();
        auto* field = Pane<QLineEdit>(&dialog, "PKSZ");
        field->setText(size);
        QTest::mouseClick(Pane<QPushButton>(&dialog, "OK"), Qt::LeftButton);
        QCOMPARE(dialog.isVisible(), !closes);
        if (!closes) {
            QCOMPARE(field->selectedText(), size);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    void okSavesTheFieldsAndClampsTheFrameRate() {
        bool ok = RunDialog([](CPrefDialog* dialog) {
            Pane<QLineEdit>(dialog, "PKSZ")->setText("1200");
            Pane<QLineEdit>(dialog, "MAXF")->setText("0");
            Pane<QComboBox>(dialog, "VIDS")->setCurrentIndex(4);
            Pane<QCheckBox>(dialog, "CLOG")->setChecked(true);
            Pane<QLineEdit>(dialog, "BTXT")->setText(QStringLiteral("Café"));
            QTest::mouseClick(Pane<QPushButton>(dialog, "OK"), Qt::LeftButton);
        });
        QVERIFY(ok);
        QCOMPARE(CPrefWind::GetPacketSize(), 1200);
        QCOMPARE(CPrefWind::GetMaxFrameRate(), 1);
        QCOMPARE(CPrefWind::GetVideoSize(), 5);
        QVERIFY(CPrefWind::GetLogChat());
        QCOMPARE(QByteArray(CPrefWind::GetVidBannerText()), QByteArray("Caf\x8e"));
        bool usePlist = false;
        QCOMPARE(fStore->Read("kUsePlist", &usePlist), 0);
        QVERIFY(usePlist);
        int size = 0;
        QCOMPARE(fStore->Read("kMaxPacketSize", &size), 0);
        QCOMPARE(size, 1200);
        QVERIFY(QFile::exists(QString::fromStdString(fHome->Config() + "/zorvi.plist")));
    }

    void cancelAfterDefaultsRestoresTheEarlierValues() {
        preferences_t block;
        CPrefWind::GetCurrentPrefs(&block);
        block.maxPacketSize = 1000;
        block.logChat = 1;
        CPrefWind::RevertPrefs(&block);
        bool ok = RunDialog([](CPrefDialog* dialog) {
            QTest::mouseClick(Pane<QPushButton>(dialog, "DFLT"), Qt::LeftButton);
            QCOMPARE(Pane<QLineEdit>(dialog, "PKSZ")->text(), QStringLiteral("550"));
            QVERIFY(!Pane<QCheckBox>(dialog, "CLOG")->isChecked());
            QTest::mouseClick(Pane<QPushButton>(dialog, "Cancel"), Qt::LeftButton);
        });
        QVERIFY(!ok);
        QCOMPARE(CPrefWind::GetPacketSize(), 1000);
        QVERIFY(CPrefWind::GetLogChat());
        int size = 0;
        QCOMPARE(fStore->Read("kMaxPacketSize", &size), -1);  // nothing written
    }

    void choosersFillTheirFieldsUntilOk() {
        CPrefDialog::SetFlagChooser([](std::string* name, std::string* description) {
            *name = "World:France.png";
            *description = "France";
            return true;
        });
        CPrefDialog::SetLogViewerChooser([](std::string* path) {
            *path = "/usr/bin/less";
            return true;
        });
        bool ok = RunDialog([](CPrefDialog* dialog) {
            QCOMPARE(Pane<QPushButton>(dialog, "FLAG")->text(), QStringLiteral("Choose Flag…"));
            QTest::mouseClick(Pane<QPushButton>(dialog, "FLAG"), Qt::LeftButton);
            QCOMPARE(Pane<QPushButton>(dialog, "FLAG")->text(), QStringLiteral("France"));
            QTest::mouseClick(Pane<QPushButton>(dialog, "LOGV"), Qt::LeftButton);
            QCOMPARE(Pane<QLineEdit>(dialog, "LVAP")->text(), QStringLiteral("/usr/bin/less"));
            QTest::mouseClick(Pane<QPushButton>(dialog, "OK"), Qt::LeftButton);
        });
        CPrefDialog::SetFlagChooser(nullptr);
        CPrefDialog::SetLogViewerChooser(nullptr);
        QVERIFY(ok);
        QCOMPARE(QByteArray(CPrefWind::GetFlagName()), QByteArray("World:France.png"));
        QCOMPARE(QByteArray(CPrefWind::GetLogViewer()), QByteArray("/usr/bin/less"));
        char description[300];
        QCOMPARE(fStore->Read("kChooseFlag", description, sizeof(description)), 0);
        QCOMPARE(QByteArray(description), QByteArray("France"));
    }
};

QTEST_MAIN(PrefDialogTest)
#include "prefdialog_qtest.moc"
