/*
 * Provides a Qt table model for the participant list. The roster alone decides the row order,
 * through RowsReset, RowInserted, RowRemoved and RowMoved. Each of these wraps its change to fRows
 * in the matching Qt begin/end calls, so attached views stay in step. fRows holds pointers it does
 * not own. Cell values are computed from the CClient record whenever asked: display text, plus
 * spoken descriptions for tooltips and accessibility. ClientChanged and RefreshTimes only tell
 * views that cells are stale.
 */
#include "participants/ui/CClientListModel.h"

#include <algorithm>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "participants/CClient.h"
#include "participants/ui/IParticipantWindowSettings.h"
#include "session/NetUtils.h"

namespace {

// A four-character code as the row shows it: every non-printing byte as "?".
QString CodeText(uint32_t code) {
    std::string text = FourCharCodeToText(code);
    for (char& c : text) {
        // Control bytes below 0x20 and DEL each become "?", one per byte, so the text keeps four
        // positions.
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7f)
            c = '?';
    }
    return MacRomanToQString(text);
}

}  // namespace

CClientListModel::CClientListModel(const IParticipantWindowSettings& settings, QObject* parent)
    : QAbstractTableModel(parent), fSettings(settings) {}

const char* CClientListModel::ColumnPaneID(int column) {
    // This order must match the column enumerators; an out-of-range column gets an empty string.
    static const char* const ids[kColumnCount] = {"NICK", "LOOK", "CHAT", "TYPE",
                                                  "CDEC", "ADDR", "VERS", "TIME"};
    return column >= 0 && column < kColumnCount ? ids[column] : "";
}

CClient* CClientListModel::ClientAt(int row) const {
    // Negative and past-the-end rows both give null, which data turns into an empty variant.
    if (row < 0 || size_t(row) >= fRows.size())
        return nullptr;
    return fRows[size_t(row)];
}

int CClientListModel::RowOf(const CClient* client) const {
    const auto found = std::find(fRows.begin(), fRows.end(), client);
    return found == fRows.end() ? -1 : int(found - fRows.begin());
}

void CClientListModel::Clear() {
    beginResetModel();
    fRows.clear();
    endResetModel();
}

void CClientListModel::ClientChanged(CClient& client) {
    const int row = RowOf(&client);
    if (row < 0)
        return;
    // The whole row is refreshed because the caller does not say which field changed.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void CClientListModel::RefreshTimes() {
    if (fRows.empty())
        return;
    // Only the time column's display text is marked stale, so views need not refetch other cells
    // or roles.
    emit dataChanged(index(0, kTime), index(int(fRows.size()) - 1, kTime), {Qt::DisplayRole});
}

int CClientListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent index has no children.
    return parent.isValid() ? 0 : int(fRows.size());
}

int CClientListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

bool CClientListModel::Typing(const CClient& client) const {
    return fSettings.ShowTyping() && client.IsTyping();
}

QString CClientListModel::Text(const CClient& client, int column) const {
    switch (column) {
        case kName:
            return MacRomanToQString(client.GetUserName());
        case kLook:
            // The video marks distinguish four cases: a window and a wish, a window only, a wish
            // only, and neither, which shows nothing.
            if (client.HasVideoWindow() && client.WantsVideo())
                return QStringLiteral("◉");
            if (client.HasVideoWindow())
                return QStringLiteral("○");
            return client.WantsVideo() ? QStringLiteral("●") : QString();
        case kChat:
            return client.ChatIsFiltered() ? QStringLiteral("✕") : QString();
        case kType:
            return Typing(client) ? QStringLiteral("…") : QString();
        case kCodec:
            if (client.GetSendMode() != kSendModeVideo)
                return QStringLiteral("    ");
            return client.GetVideoCodec() ? CodeText(client.GetVideoCodec()) : QString();
        case kAddress:
            // The address shows only in extended mode; otherwise the cell is "-".
            return fSettings.ExtendedMode()
                       ? QString::fromStdString(AddressToDotted(client.GetAddress()))
                       : QStringLiteral("-");
        case kVersion:
            return MacRomanToQString(client.GetVersionString());
        case kTime:
            return QString::fromStdString(client.GetElapsedText());
        default:
            return {};
    }
}

// What a screen reader says for the marks, which are pictures to the eye.
QString CClientListModel::Description(const CClient& client, int column) const {
    switch (column) {
        case kLook:
            if (client.HasVideoWindow() && client.WantsVideo())
                return tr("You watch each other");
            if (client.HasVideoWindow())
                return tr("You watch this participant");
            return client.WantsVideo() ? tr("Watches you") : tr("Not watching");
        case kChat:
            return client.ChatIsFiltered() ? tr("Chat filtered") : tr("Chat shown");
        case kType:
            return Typing(client) ? tr("Typing to you") : tr("Not typing");
        default:
            // Columns without a picture mark speak the same text they display.
            return Text(client, column);
    }
}

QVariant CClientListModel::data(const QModelIndex& index, int role) const {
    const CClient* client = ClientAt(index.row());
    // Indexes outside the current rows or columns give an empty variant instead of reading past
    // fRows.
    if (!client || index.column() < 0 || index.column() >= kColumnCount)
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return Text(*client, index.column());
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return Description(*client, index.column());
        default:
            return {};
    }
}

QVariant CClientListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case kName:
            return tr("Name");
        case kLook:
            return tr("Video");
        case kChat:
            return tr("Filter");
        case kType:
            return tr("Typing");
        case kCodec:
            return tr("Codec");
        case kAddress:
            return tr("Address");
        case kVersion:
            return tr("Version");
        case kTime:
            return tr("Time");
        default:
            return {};
    }
}

void CClientListModel::RowsReset(const std::vector<CClient*>& sorted) {
    beginResetModel();
    fRows = sorted;
    endResetModel();
}

void CClientListModel::RowInserted(size_t row, CClient& client) {
    // An out-of-range position is clamped, so the row is appended rather than inserted past the
    // end.
    row = std::min(row, fRows.size());
    beginInsertRows({}, int(row), int(row));
    fRows.insert(fRows.begin() + long(row), &client);
    endInsertRows();
}

void CClientListModel::RowRemoved(size_t row, CClient& client) {
    // The roster's position is trusted only when it names this participant.
    if (row >= fRows.size() || fRows[row] != &client) {
        // The list is searched for the participant instead, and one not present is ignored without
        // a signal.
        const int found = RowOf(&client);
        if (found < 0)
            return;
        row = size_t(found);
    }
    // Listeners hear of the departure before the row goes, while the pointer and its row are still
    // valid.
    emit ClientLeaving(&client);
    beginRemoveRows({}, int(row), int(row));
    fRows.erase(fRows.begin() + long(row));
    endRemoveRows();
}

void CClientListModel::RowMoved(size_t from, size_t to, CClient& client) {
    // A move is ignored unless `from` holds this participant and both positions are inside the
    // list; equal positions need no move.
    if (from >= fRows.size() || fRows[from] != &client || to >= fRows.size() || from == to)
        return;
    // Qt counts the destination in the order before the move.
    const int destination = int(to > from ? to + 1 : to);
    // Moving row 2 to row 5 passes 6, meaning before old row 6; moving row 5 to row 2 passes 2.
    // After the erase, inserting at `to` gives the same order.
    beginMoveRows({}, int(from), int(from), {}, destination);
    fRows.erase(fRows.begin() + long(from));
    fRows.insert(fRows.begin() + long(to), &client);
    endMoveRows();
}
