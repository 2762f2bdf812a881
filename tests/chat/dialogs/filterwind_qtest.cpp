/*
 * Tests the name list dialog that serves as both the filter list and the deny list. It checks that
 * rows stay sorted by the user's language with duplicates dropped and long names cut, and that
 * names are added and deleted through the dialog's buttons. OK must return the edited names,
 * Cancel must leave them, and names must be shown as plain text. Some tests call AddRow on a
 * dialog built directly; the others run EditNames through RunWithSteps, one step per timer tick.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "DialogSteps.h"
#include "chat/dialogs/CFilterWind.h"
#include "chat/dialogs/CNavTextColumn.h"
#include "foundation/CRepeater.h"
#include "framework/PaneID.h"
#include "tests/support/Panes.h"

namespace {

std::vector<std::string> Texts(const std::vector<user_name_t>& names) {
    std::vector<std::string> texts;
    for (const user_name_t& name : names)
        texts.emplace_back(UserNameText(name));
    return texts;
}

std::vector<user_name_t> Names(std::initializer_list<const char*> texts) {
    std::vector<user_name_t> names;
    for (const char* text : texts)
        names.push_back(MakeUserName(text));
    return names;
}

// Pane ids are four-character literals; the button with that name is clicked with the left mouse
// button.
void Click(CFilterWind* dialog, const char (&id)[5]) {
    QTest::mouseClick(Pane<QPushButton>(dialog, id), Qt::LeftButton);
}

void Type(CFilterWind* dialog, const char* text) {
    Pane<QLineEdit>(dialog, "USER")->setText(QString::fromUtf8(text));
}

// Selects a row by its text; a text that isn't listed stops the whole test run through qFatal.
void Select(CFilterWind* dialog, const char* row) {
    auto* list = Pane<CNavTextColumn>(dialog, "LIST");
    const std::vector<std::string> rows = list->Rows();
    auto found = std::find(rows.begin(), rows.end(), row);
    if (found == rows.end())
        qFatal("no row %s", row);
    list->SelectRow(int(found - rows.begin()));
}

}  // namespace

class FilterWindTest : public QObject {
    Q_OBJECT

private:
    CWindowRegistry fRegistry;

    // Both dialog IDs open a CFilterWind, so the same wrapper serves the filter and the deny
    // dialog, and it returns the EditNames result.
    bool Edit(ResIDT id, std::vector<user_name_t>* names,
              std::vector<std::function<void(CFilterWind*)>> steps) {
        return RunWithSteps<CFilterWind>(id, std::move(steps), [&] {
            return CFilterWind::EditNames(id, names, nullptr, fRegistry, CRepeaterLoop::Main());
        });
    }

private slots:
    void initTestCase() {
        // Rows follow the user's language; the test fixes one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CFilterWind::Register(fRegistry);
    }

    void rowsStaySortedWithoutDuplicates() {
        CFilterWind dialog(CFilterWind::kFilterDialogID, nullptr);
        // bob and alice are each added twice; the list keeps one row per name.
        for (const char* name : {"bob", "alice", "bob", "Carol", "alice", "dave"})
            dialog.AddRow(name);
        dialog.AddRow(std::string(40, 'x'));
        // Names are cut to 31 bytes, so 35 x's become the same row as 40 x's.
        dialog.AddRow(std::string(35, 'x'));  // the same once cut to 31 bytes
        const std::vector<std::string> rows = Pane<CNavTextColumn>(&dialog, "LIST")->Rows();
        // Carol sorts between bob and dave rather than first, because ordering follows the locale
        // set in initTestCase and not byte values.
        QCOMPARE(rows,
                 (std::vector<std::string>{"alice", "bob", "Carol", "dave", std::string(31, 'x')}));
        // GetNameList returns the names in row order.
        QCOMPARE(Texts(dialog.GetNameList()), rows);
    }

    void addDeleteAndOK() {
        std::vector<user_name_t> names = Names({"bob", "alice"});
        const bool ok = Edit(CFilterWind::kFilterDialogID, &names,
                             {
                                 [](CFilterWind* d) { Type(d, "zed"); },
                                 [](CFilterWind* d) { Click(d, "ADDF"); },
                                 [](CFilterWind* d) {
                                     // A successful add clears the field for the next name.
                                     QVERIFY(Pane<QLineEdit>(d, "USER")->text().isEmpty());
                                     // alice is already listed, so the add in the next step leaves
                                     // the rows as they are.
                                     Type(d, "alice");
                                 },
                                 [](CFilterWind* d) { Click(d, "ADDF"); },
                                 [](CFilterWind* d) { Click(d, "ADDF"); },  // empty field
                                 [](CFilterWind* d) { Select(d, "bob"); },
                                 [](CFilterWind* d) { Click(d, "DELF"); },
                                 [](CFilterWind* d) { Click(d, "OKAY"); },
                             });
        QVERIFY(ok);
        // bob was deleted, alice kept once and zed added, and the names come back sorted.
        QCOMPARE(Texts(names), (std::vector<std::string>{"alice", "zed"}));
    }

    void cancelLeavesTheListAlone() {
        std::vector<user_name_t> names = Names({"bob"});
        const bool ok = Edit(CFilterWind::kDenyDialogID, &names,
                             {
                                 [](CFilterWind* d) { Type(d, "eve"); },
                                 [](CFilterWind* d) { Click(d, "ADDF"); },
                                 [](CFilterWind* d) { Click(d, "CNCL"); },
                             });
        // Cancel returns false, and eve, added in the dialog, never reaches the caller.
        QVERIFY(!ok);
        QCOMPARE(Texts(names), (std::vector<std::string>{"bob"}));
    }

    void textsAreShownAsPlainText() {
        CFilterWind dialog(CFilterWind::kFilterDialogID, nullptr);
        // The stored bytes hold a non-ASCII character inside markup tags.
        dialog.AddRow("<b>Jos\x8E</b>");
        auto* list = Pane<CNavTextColumn>(&dialog, "LIST");
        // The shown text is converted from the stored bytes, and the tags appear literally.
        QCOMPARE(list->item(0)->text(), QStringLiteral("<b>José</b>"));
        // RowText gives back the original bytes unchanged, so converting for display loses
        // nothing.
        QCOMPARE(list->RowText(0), std::string("<b>Jos\x8E</b>"));
    }
};

QTEST_MAIN(FilterWindTest)
#include "filterwind_qtest.moc"
