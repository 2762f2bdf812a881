/*
 * Tests the keyword style dialog: adding keywords with the style the controls show, and selecting
 * a row to load its style into the controls. It also covers changing the face, size and colour of
 * the selected record, deleting, OK and Cancel through EditStyles, and the colour caption that
 * draws the sample. Most tests build the dialog directly and send DoMessage with the message a
 * control would raise, then read the results through GetStyleList, the LIST rows and
 * ControlsStyle. The OK and Cancel test runs the real loop with RunWithSteps instead. The colour
 * chooser is set per test and cleared in cleanup.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "DialogSteps.h"
#include "chat/core/FontFamilies.h"
#include "chat/dialogs/CChatStyleWind.h"
#include "chat/dialogs/CColorCaption.h"
#include "chat/dialogs/CNavTextColumn.h"
#include "foundation/CRepeater.h"
#include "framework/PaneID.h"
#include "tests/support/Panes.h"

namespace {

// Builds a TextStyle from font number, size, face bits and red; green, blue and any other fields
// keep their defaults, so an expected value only has to name the parts a test sets.
TextStyle Style(int16_t font, int16_t size, uint8_t face, uint16_t red = 0) {
    TextStyle style;
    style.font = font;
    style.size = size;
    style.face = face;
    style.red = red;
    return style;
}

// Keyword texts in record order, so a list can be checked with one QCOMPARE.
std::vector<std::string> Keywords(const std::vector<keyword_style_t>& records) {
    std::vector<std::string> keywords;
    for (const keyword_style_t& record : records)
        keywords.emplace_back(KeywordText(record));
    return keywords;
}

void Type(QWidget* dialog, const char* text) {
    Pane<QLineEdit>(dialog, "TEXT")->setText(QString::fromUtf8(text));
}

void SetSize(QWidget* dialog, int size) {
    auto* popup = Pane<QComboBox>(dialog, "SIZE");
    // findData picks the entry whose data is the size; a size not in the popup gives -1, which
    // clears the popup's selection.
    popup->setCurrentIndex(popup->findData(size));
}

void SetFont(QWidget* dialog, int16_t number) {
    auto* popup = Pane<QComboBox>(dialog, "FONT");
    popup->setCurrentIndex(popup->findData(int(number)));
}

// What the controls show, read back from the panes.
TextStyle Shown(CChatStyleWind& dialog) {
    return dialog.ControlsStyle();
}

}  // namespace

class ChatStyleWindTest : public QObject {
    Q_OBJECT

private:
    CWindowRegistry fRegistry;

private slots:
    void initTestCase() { CChatStyleWind::Register(fRegistry); }
    // Clears the colour chooser after each test so the next test starts without it.
    void cleanup() { CChatStyleWind::SetColourChooser({}); }

    void addKeywordsKeepsOneRowAndOneRecordEach() {
        CChatStyleWind dialog(nullptr);
        dialog.SetDefaultStyle(Style(3, 14, kFaceBold, 0x7777));  // only font and size count
        dialog.SetStyleList({});
        // With no row selected the controls show the default's font and size with a plain face and
        // red 0, ignoring its bold and its 0x7777.
        QCOMPARE(Shown(dialog), Style(3, 14, kFacePlain));

        // The leading spaces and the trailing space and tab are trimmed, so the keyword is stored
        // as Alice.
        Type(&dialog, "  Alice \t");
        Pane<QCheckBox>(&dialog, "BOLD")->setChecked(true);
        SetSize(&dialog, 18);
        dialog.DoMessage(CChatStyleWind::kAddMessage);
        // After an add the text field is cleared.
        QVERIFY(Pane<QLineEdit>(&dialog, "TEXT")->text().isEmpty());

        Type(&dialog, "bob");
        Pane<QCheckBox>(&dialog, "BOLD")->setChecked(false);
        Pane<QCheckBox>(&dialog, "ITLC")->setChecked(true);
        // bob takes size 18, still set in the popup, and font 3 from the default, with italic
        // only.
        dialog.DoMessage(CChatStyleWind::kAddMessage);

        Type(&dialog, "   ");
        dialog.DoMessage(CChatStyleWind::kAddMessage);  // nothing left after trimming

        // Alice again: one row, one record, restyled.
        Type(&dialog, "Alice");
        Pane<QCheckBox>(&dialog, "ITLC")->setChecked(false);
        Pane<QCheckBox>(&dialog, "UNDL")->setChecked(true);
        SetFont(&dialog, 4);
        // The add finds Alice's row and restyles it in place instead of adding a duplicate.
        dialog.DoMessage(CChatStyleWind::kAddMessage);

        auto* list = Pane<CNavTextColumn>(&dialog, "LIST");
        // Alice sorts before bob, and the restyled row stays selected.
        QCOMPARE(list->Rows(), (std::vector<std::string>{"Alice", "bob"}));
        QCOMPARE(list->SelectedRow(), 0);
        const std::vector<keyword_style_t> records = dialog.GetStyleList();
        QCOMPARE(Keywords(records), (std::vector<std::string>{"Alice", "bob"}));
        // Alice now has font 4 from the popup, size 18 and underline only, since bold and italic
        // were unchecked before this add.
        QCOMPARE(StyleOf(records[0]), Style(4, 18, kFaceUnderline));
        QCOMPARE(StyleOf(records[1]), Style(3, 18, kFaceItalic));

        // The sample caption follows the selected keyword's text and style.
        auto* sample = Pane<CColorCaption>(&dialog, "SMPL");
        QCOMPARE(sample->text(), QStringLiteral("Alice"));
        QVERIFY(sample->font().underline());
        QCOMPARE(sample->font().pointSize(), 18);
    }

    void selectingARowShowsItsStyleAndControlsChangeIt() {
        CChatStyleWind dialog(nullptr);
        dialog.SetDefaultStyle(Style(0, 12, 0));
        // The records are given with zed first; the rows sort them as amy, zed.
        dialog.SetStyleList({MakeKeywordStyle("zed", Style(2, 10, kFaceBold, 0x1000)),
                             MakeKeywordStyle("amy", Style(22, 30, kFaceItalic, 0x2000))});
        auto* list = Pane<CNavTextColumn>(&dialog, "LIST");
        QCOMPARE(list->Rows(), (std::vector<std::string>{"amy", "zed"}));

        list->SelectRow(1);
        // The list message loads the selected row's record into the controls, colour included.
        dialog.DoMessage(CChatStyleWind::kListMessage);
        QCOMPARE(Shown(dialog), Style(2, 10, kFaceBold, 0x1000));
        QCOMPARE(Pane<CColorCaption>(&dialog, "SMPL")->text(), QStringLiteral("zed"));

        // A face box, the size popup and the colour swatch go into the selected record.
        Pane<QCheckBox>(&dialog, "UNDL")->setChecked(true);
        dialog.DoMessage(CChatStyleWind::kFaceMessage);
        SetSize(&dialog, 24);
        dialog.DoMessage(CChatStyleWind::kSizeMessage);
        // The chooser sets full red, half green and no blue, and returns true to accept the
        // colour.
        CChatStyleWind::SetColourChooser([](QWidget*, TextStyle* colour) {
            colour->red = 0xFFFF;
            colour->green = 0x8000;
            colour->blue = 0;
            return true;
        });
        Pane<QPushButton>(&dialog, "COLR")->click();
        dialog.DoMessage(CChatStyleWind::kColourMessage);
        TextStyle expected = Style(2, 24, kFaceBold | kFaceUnderline, 0xFFFF);
        expected.green = 0x8000;
        // GetStyleList keeps the order the records were given in, so index 0 is still zed, and amy
        // is untouched.
        QCOMPARE(StyleOf(dialog.GetStyleList()[0]), expected);
        QCOMPARE(StyleOf(dialog.GetStyleList()[1]), Style(22, 30, kFaceItalic, 0x2000));

        // Sizes and fonts outside the popups show as their nearest entries.
        list->SelectRow(0);
        dialog.DoMessage(CChatStyleWind::kListMessage);
        // amy's font 22 and size 30 aren't in the popups, so the controls show font 4 and size 24,
        // while face and colour come through as stored.
        QCOMPARE(Shown(dialog), Style(4, 24, kFaceItalic, 0x2000));
    }

    void deletingTheLastKeywordShowsTheDefaultStyle() {
        CChatStyleWind dialog(nullptr);
        dialog.SetDefaultStyle(Style(3, 9, 0));
        dialog.SetStyleList({MakeKeywordStyle("a", Style(2, 20, kFaceBold)),
                             MakeKeywordStyle("b", Style(4, 16, kFaceItalic))});
        auto* list = Pane<CNavTextColumn>(&dialog, "LIST");
        dialog.DoMessage(CChatStyleWind::kDeleteMessage);  // "a", shown at first
        QCOMPARE(Keywords(dialog.GetStyleList()), (std::vector<std::string>{"b"}));
        QCOMPARE(list->Rows(), (std::vector<std::string>{"b"}));

        dialog.DoMessage(CChatStyleWind::kDeleteMessage);  // no row selected: nothing
        // After a delete no row is selected, so the second delete left b in place.
        QCOMPARE(list->RowCount(), 1);
        list->SelectRow(0);
        dialog.DoMessage(CChatStyleWind::kDeleteMessage);
        QVERIFY(dialog.GetStyleList().empty());
        QCOMPARE(list->RowCount(), 0);
        // With the list empty the controls fall back to the default's font and size with a plain
        // face.
        QCOMPARE(Shown(dialog), Style(3, 9, kFacePlain));
    }

    void okReturnsTheTableAndCancelLeavesIt() {
        std::vector<keyword_style_t> records = {MakeKeywordStyle("old", Style(0, 12, 0))};
        // Steps: type new, add it, tick bold, then OK. The added row is left selected, so the bold
        // click restyles new, which is why new comes back bold.
        const bool ok = RunWithSteps<CChatStyleWind>(
            CChatStyleWind::kDialogID,
            {
                [](CChatStyleWind* d) { Type(d, "new"); },
                [](CChatStyleWind* d) {
                    QTest::mouseClick(Pane<QPushButton>(d, "KADD"), Qt::LeftButton);
                },
                [](CChatStyleWind* d) {
                    QTest::mouseClick(Pane<QCheckBox>(d, "BOLD"), Qt::LeftButton);
                },
                [](CChatStyleWind* d) {
                    QTest::mouseClick(Pane<QPushButton>(d, "OKAY"), Qt::LeftButton);
                },
            },
            [&] {
                return CChatStyleWind::EditStyles(&records, Style(0, 12, 0), nullptr, fRegistry,
                                                  CRepeaterLoop::Main());
            });
        QVERIFY(ok);
        // On OK, EditStyles writes the table back with the new keyword after the existing one.
        QCOMPARE(Keywords(records), (std::vector<std::string>{"old", "new"}));
        QCOMPARE(records[1].face, uint8_t(kFaceBold));

        const bool cancelled = RunWithSteps<CChatStyleWind>(
            CChatStyleWind::kDialogID,
            {
                [](CChatStyleWind* d) { Type(d, "more"); },
                [](CChatStyleWind* d) {
                    QTest::mouseClick(Pane<QPushButton>(d, "KADD"), Qt::LeftButton);
                },
                [](CChatStyleWind* d) {
                    QTest::mouseClick(Pane<QPushButton>(d, "CNCL"), Qt::LeftButton);
                },
            },
            [&] {
                return CChatStyleWind::EditStyles(&records, Style(0, 12, 0), nullptr, fRegistry,
                                                  CRepeaterLoop::Main());
            });
        // Cancel returns false, and records keeps only old and new; more is dropped.
        QVERIFY(!cancelled);
        QCOMPARE(Keywords(records), (std::vector<std::string>{"old", "new"}));
    }

    void captionFitsItsHeightToTheFont() {
        CColorCaption caption;
        caption.SetAdaptHeight(true);
        // The markup is shown as literal characters because the caption uses plain text format.
        caption.SetCaption("<i>x</i>");
        caption.SetTextStyle(Style(4, 20, kFaceBold, 0xFFFF));
        QCOMPARE(caption.textFormat(), Qt::PlainText);
        QCOMPARE(caption.font().family(), QString::fromLatin1(FontFamilyName(4)));
        QVERIFY(caption.font().bold());
        const QFontMetrics metrics(caption.font());
        // With adapt height on, the caption's height equals the font's line height: ascent +
        // descent + leading.
        QCOMPARE(caption.height(), metrics.ascent() + metrics.descent() + metrics.leading());
        // The 16-bit red 0xFFFF maps to 255 in an 8-bit colour, and the zero green and blue map to
        // 0.
        QCOMPARE(caption.palette().color(QPalette::WindowText), QColor(255, 0, 0));
        caption.SetTextStyle(Style(0, 8, 0));
        // Setting a size 8 font shrinks the caption below the height measured for size 20.
        QVERIFY(caption.height() < metrics.ascent() + metrics.descent() + metrics.leading());
    }
};

QTEST_MAIN(ChatStyleWindTest)
#include "chatstylewind_qtest.moc"
