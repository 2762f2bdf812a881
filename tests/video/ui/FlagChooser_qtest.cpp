// The country flags: the catalogue of the three regions, their small renderings kept in
// flags.db and made again when a picture changes, names that would leave the flag folder
// refused, and dialog 161 choosing one.
#include <stdlib.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "tests/support/Panes.h"
#include "tests/support/TempFolder.h"
#include "video/pictures/CFlagCatalogue.h"
#include "video/ui/CFlagChooser.h"

class FlagChooserTest : public QObject {
    Q_OBJECT

private:
    // `fBundle` holds a copy of the shipped flags and `fConfig` holds `flags.db`. Both belong to
    // the test object, so they last across every slot.
    TempFolder fBundle;
    TempFolder fConfig;

private slots:
    // Runs once before the slots. It needs `ZORVI_SOURCE_DIR` to be set, and points
    // `ZORVI_BUNDLE_DIR` at the copy so that one picture there can be replaced safely later.
    void initTestCase() {
        // The flags as they ship, in a bundle of our own so one of them can be changed.
        std::filesystem::create_directories(fBundle.File("Resources"));
        std::filesystem::copy(std::string(getenv("ZORVI_SOURCE_DIR")) + "/resources/pictures/Flags",
                              fBundle.File("Resources/Flags"),
                              std::filesystem::copy_options::recursive);
        setenv("ZORVI_BUNDLE_DIR", fBundle.Path().c_str(), 1);
    }

    // With no database path, every region must list at least four flags, sorted case-insensitively
    // by description and named with a "Region:" prefix. An unknown region and one that climbs out
    // of the folder list nothing.
    void catalogueListsEachRegionInNameOrder() {
        CFlagCatalogue catalogue("");
        for (const std::string& region : CFlagCatalogue::Regions()) {
            const auto flags = catalogue.Flags(region);
            QVERIFY2(flags.size() >= 4, region.c_str());
            for (size_t i = 1; i < flags.size(); ++i)
                QVERIFY(flags[i - 1].description.compare(flags[i].description,
                                                         Qt::CaseInsensitive) < 0);
            QVERIFY(flags.front().name.rfind(region + ":", 0) == 0);
        }
        QVERIFY(catalogue.Flags("Atlantis").empty());
        QVERIFY(catalogue.Flags("../World").empty());
    }

    // The first catalogue renders two icons and has written `flags.db` by the time it is gone. A
    // second catalogue serves France from the file with no rendering, until France's picture is
    // replaced by Italy's; the stored rendering then no longer fits, so one new rendering is made,
    // green at the hoist.
    void renderingsAreKeptInFlagsDbUntilThePictureChanges() {
        const std::string database = fConfig.File("flags.db");
        {
            CFlagCatalogue catalogue(database);
            const QImage icon = catalogue.Icon("World:France.png");
            QCOMPARE(icon.size(), QSize(CFlagCatalogue::kIconWidth, CFlagCatalogue::kIconHeight));
            QVERIFY(catalogue.Icon("Canada:Canada.png").width() > 0);
            QCOMPARE(catalogue.GetRendered(), 2);
        }
        QVERIFY(QFileInfo::exists(QString::fromStdString(database)));
        {
            CFlagCatalogue catalogue(database);
            QVERIFY(!catalogue.Icon("World:France.png").isNull());
            QCOMPARE(catalogue.GetRendered(), 0);  // from the file
            // Italy's picture replaces France's: the stored rendering no longer fits.
            const QString france =
                QString::fromStdString(fBundle.File("Resources/Flags/World/France.png"));
            QFile::remove(france);
            QVERIFY(QFile::copy(
                QString::fromStdString(fBundle.File("Resources/Flags/World/Italy.png")), france));
            const QImage icon = catalogue.Icon("World:France.png");
            QCOMPARE(catalogue.GetRendered(), 1);
            QVERIFY(icon.pixelColor(2, 8).green() > 100);  // Italy's green hoist
        }
    }

    // The empty name, a region with no file, a missing file, relative climbs out of the folder and
    // an absolute path all give a null image.
    void namesOutsideTheFlagsAreRefused() {
        CFlagCatalogue catalogue("");
        for (const char* name : {"", "World:", "World:Missing.png", "../../zorvi.plist",
                                 "World:../../../etc/passwd", "/etc/passwd"})
            QVERIFY2(catalogue.Icon(name).isNull(), name);
    }

    // The dialog offers three regions and at least 20 flags with icons. Selecting a flag by name
    // switches the region popup to that flag's region, and choosing index 2 (Canada) selects a
    // Canadian flag.
    void dialogChoosesAFlagOfAnyRegion() {
        CFlagCatalogue catalogue("");
        CFlagChooser dialog(nullptr, catalogue);
        dialog.show();
        auto* region = Pane<QComboBox>(&dialog, "FREG");
        auto* list = Pane<QListWidget>(&dialog, "FLST");
        QCOMPARE(region->count(), 3);
        QVERIFY(list->count() >= 20);
        QVERIFY(!list->item(0)->icon().isNull());
        dialog.Select("USA:Texas.png");
        QCOMPARE(region->currentText(), QStringLiteral("USA"));
        QCOMPARE(dialog.SelectedName(), std::string("USA:Texas.png"));
        QCOMPARE(dialog.SelectedDescription(), std::string("Texas"));
        region->setCurrentIndex(2);
        QCOMPARE(dialog.SelectedName().rfind("Canada:", 0), size_t(0));
    }
};

QTEST_MAIN(FlagChooserTest)
#include "FlagChooser_qtest.moc"
