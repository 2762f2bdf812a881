/*
 * A single-selection list whose rows keep their raw Mac Roman bytes next to the converted display
 * text. InsertRow stores the bytes under Qt::UserRole and the Unicode conversion as the item's
 * text. RowText and Rows read the stored bytes back, so callers get back exactly the bytes they
 * put in. A private delegate draws each row's text itself, inset and elided at the right.
 */
#include "chat/dialogs/CNavTextColumn.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include "framework/MacRomanText.h"

namespace {

constexpr int kInset = 2;

class CNavTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Row height is the font height plus 2, whatever padding the style would add; uniform item
        // sizes let the view use one hint for all rows.
        size.setHeight(option.fontMetrics.height() + 2);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // The text is cleared so that the style draws only the background, selection and focus,
        // and the text is then drawn below with the inset and elision.
        item.text.clear();
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

        const QRect area = option.rect.adjusted(kInset, 0, -kInset, 0);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        // Selected rows use the highlighted-text colour so the text stays readable on the
        // highlight.
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        painter->restore();
    }
};

}  // namespace

CNavTextColumn::CNavTextColumn(QWidget* parent, const std::vector<std::string>& rows)
    : QListWidget(parent) {
    setItemDelegate(new CNavTextDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    for (const std::string& row : rows)
        InsertRow(RowCount(), row);
}

std::string CNavTextColumn::RowText(int row) const {
    const QListWidgetItem* entry = item(row);
    if (!entry)
        return {};
    // Returns the stored bytes, not the displayed text; a row out of range gives an empty string.
    return entry->data(Qt::UserRole).toByteArray().toStdString();
}

void CNavTextColumn::InsertRow(int row, std::string_view text) {
    auto* entry = new QListWidgetItem(MacRomanToQString(text));
    // The explicit size copies exactly the view's bytes, since a string_view need not end in NUL.
    entry->setData(Qt::UserRole, QByteArray(text.data(), qsizetype(text.size())));
    insertItem(row, entry);
}

void CNavTextColumn::RemoveRow(int row) {
    // takeItem returns null for a row out of range, and deleting null does nothing.
    delete takeItem(row);
}

int CNavTextColumn::SelectedRow() const {
    int first = -1;
    // Takes the smallest row index in the selection rather than relying on the order of
    // selectedItems.
    for (const QListWidgetItem* entry : selectedItems()) {
        const int r = row(entry);
        if (first < 0 || r < first)
            first = r;
    }
    return first;
}

void CNavTextColumn::SelectRow(int row) {
    QListWidgetItem* entry = item(row);
    if (!entry)
        return;
    // ClearAndSelect drops any other selection before selecting this row.
    setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
    scrollToItem(entry);
}

std::vector<std::string> CNavTextColumn::Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < RowCount(); ++row)
        rows.push_back(RowText(row));
    return rows;
}
