#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

// The grid of slots that video windows are placed in: made on first use over the screen's
// area for windows, one slot per window of the video size (with room for its title bar),
// filled row by row from the top left. A window with no free slot stays where it is. Main
// thread only.
class CWindLocator {
public:
    // Moves `window` to the first free slot and returns the slot, or -1 (it stays put).
    int Position(QWidget* window);
    // The window goes or hides: its slot (-1 for none) is free again.
    void Closing(QWidget* window, int slot);

    // The grid itself, for a given area and slot size (Position makes it from the screen and
    // the first window). Forgets which slots were taken.
    void Make(const QRect& available, QSize slot);
    bool IsMade() const { return fMade; }
    // Takes the first free slot: its index and the top-left corner of a window in it; -1
    // when every slot is taken.
    int TakeSlot(QPoint& topLeft);
    void FreeSlot(int slot);
    int Columns() const { return fColumns; }
    int Rows() const { return fRows; }

    // Room left above each window for its title bar.
    static constexpr int kTitleHeight = 24;

private:
    bool fMade = false;
    QRect fAvailable;
    QSize fSlot;
    int fColumns = 0;
    int fRows = 0;
    std::vector<bool> fTaken;
};
