/*
 * Shows reflector names in a Qt list widget, where each row keeps the raw name bytes, cut to
 * kReflectorTextMax, under a user role, and its visible text is those bytes converted from Mac
 * Roman. AddReflector inserts in CompareReflectorNames order and selects the new row, while
 * Rebuild refills the list in the records' own order. After every change PaintConnected runs and
 * finds the connected row again by name. Double-clicks, selection changes and the Return, Enter
 * and Backspace keys become broadcast messages to listeners.
 */
#include "directory/CReflectListView.h"

#include <QKeyEvent>
#include <algorithm>

#include "directory/ReflectorRecord.h"
#include "framework/MacRomanText.h"

namespace {

// Lookups compare these stored bytes, not the displayed text, so the Mac Roman conversion never
// affects matching.
constexpr int kNameRole = Qt::UserRole;

// Rows and the connected name are both cut the same way, so a long name still compares equal to
// its own row.
std::string_view Bounded(std::string_view name) {
    return name.substr(0, std::min(name.size(), kReflectorTextMax));
}

}  // namespace

CReflectListView::CReflectListView(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setStyleSheet(QStringLiteral("QListWidget::item { padding-left: 2px; padding-right: 2px; }"));
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { BroadcastMessage(kMsgReflectorDoubleClick); });
    connect(this, &QListWidget::itemSelectionChanged, this,
            [this] { BroadcastMessage(kMsgReflectorSelected); });
}

// item() gives null past the last row, so any out-of-range row reads as an empty name.
std::string CReflectListView::RowName(int row) const {
    const QListWidgetItem* rowItem = item(row);
    if (!rowItem)
        return {};
    return rowItem->data(kNameRole).toByteArray().toStdString();
}

void CReflectListView::InsertRow(int row, std::string_view name) {
    name = Bounded(name);
    auto* rowItem = new QListWidgetItem(MacRomanToQString(name));
    rowItem->setData(kNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    insertItem(row, rowItem);
}

// A linear scan stops at the first row that is not less. For example, adding "b" to rows "a", "c"
// inserts at row 1, and a duplicate goes before its equal.
void CReflectListView::AddReflector(std::string_view name) {
    int row = 0;
    while (row < count() && CompareReflectorNames(RowName(row), name) < 0)
        ++row;
    InsertRow(row, name);
    clearSelection();
    scrollToItem(item(row));
    setCurrentRow(row);
    PaintConnected();
}

// Only the first selected item is removed; the widget is set to single selection anyway.
void CReflectListView::DelSelectedRow() {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    delete takeItem(row(selected.first()));
    clearSelection();
    PaintConnected();
}

void CReflectListView::Rebuild(const reflector_t* records, size_t recordCount) {
    // Rows follow the records' order, not name order, so a sort shows up here.
    clear();
    for (size_t i = 0; i < recordCount; ++i)
        InsertRow(count(), ReflectorName(records[i]));
    PaintConnected();
}

void CReflectListView::SelectByName(std::string_view name) {
    if (name.empty())
        return;
    for (int row = 0; row < count(); ++row) {
        if (CompareReflectorNames(RowName(row), name) == 0) {
            setCurrentRow(row);
            scrollToItem(item(row));
            return;
        }
    }
}

void CReflectListView::SelectFirstRow() {
    if (count() > 0)
        setCurrentRow(0);
}

void CReflectListView::SetConnectedCell(std::string_view name) {
    fConnectedName = std::string(Bounded(name));
    PaintConnected();
}

// Rows move when the list is rebuilt or changed, so the connected row is found again by name.
void CReflectListView::PaintConnected() {
    // Every row's foreground is reset, so the previously red row turns normal. If several rows
    // share the name, the last one is marked.
    fConnectedRow = -1;
    for (int row = 0; row < count(); ++row) {
        const bool connected =
            !fConnectedName.empty() && CompareReflectorNames(RowName(row), fConnectedName) == 0;
        if (connected)
            fConnectedRow = row;
        item(row)->setData(Qt::ForegroundRole, QVariant());
    }
    if (fConnectedRow >= 0)
        item(fConnectedRow)->setForeground(QBrush(Qt::red));
}

void CReflectListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            BroadcastMessage(kMsgReflectorDoubleClick);
            return;
        // Backspace is taken over for deletion and never reaches the widget's own handling.
        case Qt::Key_Backspace:
            BroadcastMessage(kMsgReflectorDelete);
            return;
        default:
            QListWidget::keyPressEvent(event);
    }
}
