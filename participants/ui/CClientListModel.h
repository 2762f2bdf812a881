#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "participants/IRosterView.h"

class CClient;
class IParticipantWindowSettings;

// The roster's participants in display order, one row each, with the columns of a
// participant's row: name, the three marks (video, chat filter, typing), codec, address,
// version and time in the conference. The roster keeps the order (IRosterView); the row of
// a participant whose fields changed is refreshed by ClientChanged. Texts are plain: item
// views never read them as markup. Main thread only (the roster calls under its lock).
class CClientListModel : public QAbstractTableModel, public IRosterView {
    Q_OBJECT

public:
    enum EColumn { kName, kLook, kChat, kType, kCodec, kAddress, kVersion, kTime, kColumnCount };

    // Extended mode shows real addresses, otherwise the address reads "-"; the typing mark
    // follows the preference. `settings` outlives the model.
    explicit CClientListModel(const IParticipantWindowSettings& settings,
                              QObject* parent = nullptr);

    CClient* ClientAt(int row) const;
    int RowOf(const CClient* client) const;  // -1 when not listed
    // Empties the list (the roster went) without touching any record.
    void Clear();
    void ClientChanged(CClient& client);
    // The time-in-conference column, once a second.
    void RefreshTimes();

    // The pane ID that names a column ("NICK", "CDEC", ...).
    static const char* ColumnPaneID(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // IRosterView
    void RowsReset(const std::vector<CClient*>& sorted) override;
    void RowInserted(size_t row, CClient& client) override;
    void RowRemoved(size_t row, CClient& client) override;
    void RowMoved(size_t from, size_t to, CClient& client) override;

signals:
    // Before the participant's row goes (the view lets its selection go with it).
    void ClientLeaving(const CClient* client);

private:
    bool Typing(const CClient& client) const;
    QString Text(const CClient& client, int column) const;
    QString Description(const CClient& client, int column) const;

    const IParticipantWindowSettings& fSettings;
    std::vector<CClient*> fRows;
};
