#pragma once

#include <QListWidget>
#include <string>
#include <string_view>
#include <vector>

// The one-column text list of the chat editors: each row holds Mac Roman bytes shown as
// plain text, drawn 2 pixels in from the cell's edges, rows as high as the list's font plus
// 2 pixels.
class CNavTextColumn : public QListWidget {
    Q_OBJECT

public:
    explicit CNavTextColumn(QWidget* parent = nullptr, const std::vector<std::string>& rows = {});

    int RowCount() const { return count(); }
    std::string RowText(int row) const;
    void InsertRow(int row, std::string_view text);
    void RemoveRow(int row);
    // The first selected row, or -1.
    int SelectedRow() const;
    // Selects the row alone and scrolls it into view.
    void SelectRow(int row);
    std::vector<std::string> Rows() const;
};
