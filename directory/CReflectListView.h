#pragma once

#include <QListWidget>
#include <string_view>

#include "directory/IReflectListView.h"
#include "framework/FourCharCode.h"
#include "framework/LBroadcaster.h"

// Messages the directory list sends its window.
constexpr MessageT kMsgReflectorDoubleClick = static_cast<MessageT>(FourCC("DBLC"));
constexpr MessageT kMsgReflectorSelected = static_cast<MessageT>(FourCC("REFC"));
constexpr MessageT kMsgReflectorDelete = static_cast<MessageT>(FourCC("DFER"));

// The directory list: one row per entry name (Mac Roman bytes, shown as plain text), the
// connected entry in red. Double-click, Return and Enter broadcast DBLC, a change of
// selection REFC, Backspace DFER.
class CReflectListView : public QListWidget, public LBroadcaster, public IReflectListView {
    Q_OBJECT
public:
    explicit CReflectListView(QWidget* parent = nullptr);

    // Inserts a row before the first row whose name is not less, selects it and shows it.
    void AddReflector(std::string_view name);
    void DelSelectedRow();
    void Rebuild(const reflector_t* records, size_t count) override;
    void SelectByName(std::string_view name);
    void SelectFirstRow();
    // The last row of that name is drawn as connected; an empty name clears the mark.
    void SetConnectedCell(std::string_view name);

    // The name bytes of a row ("" past the end); the row of the connected entry, or -1.
    std::string RowName(int row) const;
    int ConnectedRow() const { return fConnectedRow; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InsertRow(int row, std::string_view name);
    void PaintConnected();

    int fConnectedRow = -1;
    std::string fConnectedName;
};
