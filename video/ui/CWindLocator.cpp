/*
 * Places windows on a grid of equal slots over a screen's available area, each slot holding one
 * window plus kTitleHeight above it for its title bar. Position builds the grid once, from the
 * first window's screen and frame size, then takes the lowest free slot in row order. Closing
 * frees a slot by its index.
 */
#include "video/ui/CWindLocator.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void CWindLocator::Make(const QRect& available, QSize slot) {
    fMade = true;
    fAvailable = available;
    fSlot = slot;
    const int slotHeight = slot.height() + kTitleHeight;
    // Only whole slots count: a 1000×700 area with 160×120 slots gives 6 columns and 700/144 = 4
    // rows, and a zero size gives no slots.
    fColumns = slot.width() > 0 ? available.width() / slot.width() : 0;
    fRows = slotHeight > 0 ? available.height() / slotHeight : 0;
    fTaken.assign(size_t(std::max(0, fColumns * fRows)), false);
}

int CWindLocator::TakeSlot(QPoint& topLeft) {
    for (int row = 0; row < fRows; ++row) {
        for (int column = 0; column < fColumns; ++column) {
            const int slot = row * fColumns + column;
            if (fTaken[size_t(slot)])
                continue;
            fTaken[size_t(slot)] = true;
            // The corner sits kTitleHeight below the slot's top; with 120-pixel slots, row 1
            // starts at top + 144 + 24.
            topLeft =
                QPoint(fAvailable.left() + column * fSlot.width(),
                       fAvailable.top() + row * (fSlot.height() + kTitleHeight) + kTitleHeight);
            return slot;
        }
    }
    return -1;
}

void CWindLocator::FreeSlot(int slot) {
    // Out-of-range indices, -1 included, are ignored.
    if (slot >= 0 && size_t(slot) < fTaken.size())
        fTaken[size_t(slot)] = false;
}

int CWindLocator::Position(QWidget* window) {
    if (!window)
        return -1;
    if (!fMade) {
        // Falls back to the primary screen; with no screen at all, the area is empty and the grid
        // has no slots.
        const QScreen* screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        Make(screen ? screen->availableGeometry() : QRect(), window->frameGeometry().size());
    }
    QPoint topLeft;
    const int slot = TakeSlot(topLeft);
    if (slot >= 0)
        window->move(topLeft);
    return slot;
}

void CWindLocator::Closing(QWidget*, int slot) {
    FreeSlot(slot);
}
