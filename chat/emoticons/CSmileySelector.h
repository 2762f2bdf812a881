#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "framework/FrameworkTypes.h"

class CSmilies;

// The emoticon selector (window 170): a grid of 26-pixel cells, one per emoticon in load
// order. The hovered cell is ringed and its name shown as tool tip; releasing the mouse on a
// cell types that emoticon's first code and hides the selector, as does losing the focus.
// Qt's mouse tracking stands in for polling the mouse. From the keyboard, the arrow keys (and
// Home, End) move the ring, Return or Space types the ringed emoticon and Escape closes; a
// screen reader sees a list of named emoticons (CSmileySelectorAccessible). Main thread only.
class CSmileySelector : public QWidget {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 170;
    static constexpr int kCellSize = 26;
    static constexpr int kInset = 4;

    explicit CSmileySelector(CSmilies& smilies);

    // Appends an emoticon's cell and sets the columns (4 up to 64 emoticons, 6 up to 128,
    // 8 beyond) and the window size.
    void AddEmoticon(int entry);

    // Shows the window with its top-left corner at `globalPosition`, kept on the screen, and
    // makes it the active window.
    void ShowAt(const QPoint& globalPosition);
    void HideSelector();

    int GetColumns() const { return fColumns; }
    int GetRows() const;
    int GetCellCount() const { return static_cast<int>(fEntries.size()); }
    int GetHovered() const { return fHovered; }
    // The cell at a point of the window, or -1 (outside, or past the last emoticon).
    int CellAt(const QPoint& position) const;
    QRect CellRect(int cell) const;
    int EntryAt(int cell) const;
    // What a cell is called (its help tag, else its code) and the code it types.
    QString CellName(int cell) const;
    QString CellCode(int cell) const;
    // Types the cell's emoticon and hides the selector, as a click on it does.
    void TypeCell(int cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetHovered(int cell, const QPoint& globalPosition);
    // The cell the arrow key `key` moves to from the ringed one, or -1 for other keys.
    int CellAfterKey(int key) const;
    void RedrawGrid();
    void DrawCell(int cell);

    CSmilies& fSmilies;
    std::vector<int> fEntries;
    int fColumns = 4;
    int fHovered = -1;
    bool fTracking = false;
    QImage fGrid;
    bool fGridStale = true;
};
