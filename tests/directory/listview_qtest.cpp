/*
 * Qt tests for CReflectListView, the list widget of reflector names. They check that AddReflector
 * keeps rows in case-insensitive name order and selects the new row, while Rebuild keeps the order
 * it is given. They cover name-based selection, deletion, the red mark for the connected row, and
 * the messages the view broadcasts to an LListener on selection, keys and double-clicks. Record
 * names are raw bytes: RowName returns them unchanged, while the visible text is a converted
 * string.
 */
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "directory/CReflectListView.h"
#include "framework/LListener.h"

namespace {

class MessageLog : public LListener {
public:
    // Keeps every broadcast message in order so tests can compare exact sequences.
    void ListenToMessage(MessageT message, intptr_t) override { messages.push_back(message); }
    std::vector<MessageT> messages;
};

reflector_t Named(const char* name) {
    reflector_t record;
    std::memset(&record, 0, sizeof(record));
    // Only the name is set; the rest of the record stays zero.
    SetReflectorText(record.name, name);
    return record;
}

}  // namespace

class ListViewTest : public QObject {
    Q_OBJECT

private:
    static std::vector<std::string> Rows(const CReflectListView& view) {
        std::vector<std::string> rows;
        for (int row = 0; row < view.count(); ++row)
            rows.push_back(view.RowName(row));
        return rows;
    }

private slots:
    void addsRowsInNameOrderAndSelectsThem() {
        CReflectListView view;
        for (const char* name : {"delta", "Alpha", "charlie", "Bravo"})
            view.AddReflector(name);
        QCOMPARE(Rows(view), (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
        // Bravo was added last and landed at row 1, so the newest row is the selected one.
        QCOMPARE(view.currentRow(), 1);
        QCOMPARE(view.selectedItems().size(), 1);
    }

    void showsMacRomanNamesAsPlainText() {
        CReflectListView view;
        view.AddReflector("Caf\x8e <b>&amp;</b>");
        // The shown text is converted to Unicode, and the markup-like text appears literally
        // instead of being interpreted.
        QCOMPARE(view.item(0)->text(), QString::fromUtf8("Café <b>&amp;</b>"));
        QCOMPARE(view.RowName(0), std::string("Caf\x8e <b>&amp;</b>"));
    }

    void rebuildsSelectsAndDeletes() {
        CReflectListView view;
        const reflector_t records[] = {Named("zulu"), Named("alpha"), Named("mike")};
        view.Rebuild(records, 3);
        // Unlike AddReflector, Rebuild keeps the given order instead of sorting.
        QCOMPARE(Rows(view), (std::vector<std::string>{"zulu", "alpha", "mike"}));
        // Matching ignores case, so ALPHA finds row 1.
        view.SelectByName("ALPHA");
        QCOMPARE(view.currentRow(), 1);
        view.DelSelectedRow();
        QCOMPARE(Rows(view), (std::vector<std::string>{"zulu", "mike"}));
        QVERIFY(view.selectedItems().isEmpty());
        view.SelectByName("");
        QVERIFY(view.selectedItems().isEmpty());
        view.SelectFirstRow();
        QCOMPARE(view.currentRow(), 0);
    }

    void marksTheConnectedRowInRed() {
        CReflectListView view;
        const reflector_t records[] = {Named("one"), Named("two"), Named("TWO")};
        view.Rebuild(records, 3);
        // Two rows match ignoring case, and the test expects row 2 to be marked rather than row 1.
        view.SetConnectedCell("two");
        QCOMPARE(view.ConnectedRow(), 2);
        QCOMPARE(view.item(2)->foreground().color(), QColor(Qt::red));
        QVERIFY(view.item(1)->foreground().color() != QColor(Qt::red));
        // The mark is kept by name, so it moves with the name to its new row.
        view.Rebuild(records + 1, 1);  // the row moves, the mark follows the name
        QCOMPARE(view.ConnectedRow(), 0);
        view.SetConnectedCell("");
        QCOMPARE(view.ConnectedRow(), -1);
        QVERIFY(view.item(0)->foreground().color() != QColor(Qt::red));
    }

    void broadcastsItsMessages() {
        CReflectListView view;
        MessageLog log;
        view.AddListener(&log);
        view.AddReflector("one");
        view.AddReflector("two");
        view.show();
        // Key and mouse events only reach a shown, exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        log.messages.clear();

        view.setCurrentRow(0);
        QVERIFY(!log.messages.empty());
        QCOMPARE(log.messages.back(), kMsgReflectorSelected);

        const struct {
            int key;
            MessageT message;
        } keys[] = {{Qt::Key_Return, kMsgReflectorDoubleClick},
                    {Qt::Key_Enter, kMsgReflectorDoubleClick},
                    {Qt::Key_Backspace, kMsgReflectorDelete}};
        for (const auto& key : keys) {
            log.messages.clear();
            QTest::keyClick(&view, static_cast<Qt::Key>(key.key));
            // Return and Enter both map to the double-click message and Backspace to delete, each
            // broadcasting exactly one message.
            QCOMPARE(log.messages, std::vector<MessageT>{key.message});
        }

        log.messages.clear();
        const QRect rect = view.visualItemRect(view.item(1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rect.center());
        // A double-click also produces selection and other messages, so the test only checks that
        // the double-click message is among them.
        QVERIFY(std::find(log.messages.begin(), log.messages.end(), kMsgReflectorDoubleClick) !=
                log.messages.end());

        // Other keys move the selection as lists do.
        view.setCurrentRow(0);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentRow(), 1);
    }
};

QTEST_MAIN(ListViewTest)
#include "listview_qtest.moc"
