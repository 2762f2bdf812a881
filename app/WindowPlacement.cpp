/*
 * Saves, restores and first places windows. Each save writes the frame as top, left, bottom, right
 * to the property list and as a 16-bit legacy record, with the visibility beside it. Restoring
 * reads the property list first, then the legacy record. It brings the rectangle onto the union of
 * the screens with KeepOnDesktop or, with no usable saved place, uses SetDefaultWindowLocation's
 * fixed layout. ArrangeFirstStart is a separate layout for the main and chat windows together.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <string>

#include "settings/CPref.h"
#include "settings/CPreferences.h"

namespace {

// For example, the prefix "Window_" and window 134 give "Window_134".
std::string Key(const char* prefix, ResIDT windowID) {
    return std::string(prefix) + std::to_string(windowID);
}

// The legacy record: top, left, bottom, right as 16-bit numbers.
constexpr ResIDT kClientListWindowID = 131;
constexpr ResIDT kChatWindowID = 133;
constexpr ResIDT kMainWindowID = 134;
constexpr int kMainAboveChat = 344;  // the main window stands this much above the chat's top
// The participant list opens this many pixels to the right of the available area's left edge.
constexpr int kClientListOffset = 512;
// The space between the main window and a chat window placed beside it or below it.
constexpr int kWindowGap = 8;
constexpr int kTitleBarAllowance = 32;  // the frame is not known before the window shows
// With less room than this below the main window, the chat window goes to the top right instead.
constexpr int kShortestChat = 240;

struct legacy_rect_t {
    int16_t top, left, bottom, right;
};

// The window's saved place from the property list, else from the legacy record.
bool ReadSavedPlace(ResIDT windowID, pref_rect_t* rect) {
    // The property list wins, and the legacy record is read only when its key does not read.
    if (CPref::Read(Key("Window_", windowID).c_str(), rect) == 0)
        return true;
    CPreferences legacy;
    legacy_rect_t old{};
    size_t length = sizeof(old);
    // A legacy record of any length other than the eight bytes of legacy_rect_t counts as none.
    if (legacy.Read(kPrefClassWindow, uint32_t(windowID), &old, &length) != 0 ||
        length != sizeof(old))
        return false;
    *rect = {old.top, old.left, old.bottom, old.right};
    return true;
}

// Returns the bounding rectangle of all the screens, and sets onScreen when rect meets any one of
// them. The union can hold gaps that no screen covers.
QRect DesktopRect(bool* onScreen, const QRect& rect) {
    QRect desktop;
    *onScreen = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        desktop |= screen->geometry();
        if (screen->geometry().intersects(rect))
            *onScreen = true;
    }
    return desktop;
}

}  // namespace

void SaveWindowPosition(QWidget* window, ResIDT windowID) {
    const QRect frame = window->geometry();
    pref_rect_t rect;
    rect.top = frame.top();
    rect.left = frame.left();
    // bottom and right are one past the last pixel (top plus height), unlike QRect::bottom(),
    // which is top + height - 1. RestoreWindowPosition's width of right - left depends on this.
    rect.bottom = frame.top() + frame.height();
    rect.right = frame.left() + frame.width();
    const int visible = window->isVisible() ? 1 : 0;
    CPref::Write(Key("Window_", windowID).c_str(), &rect);
    CPref::Write(Key("Visible_", windowID).c_str(), visible);

    CPreferences legacy;
    // Each edge is narrowed to 16 bits for the legacy record.
    const legacy_rect_t old = {int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom),
                               int16_t(rect.right)};
    legacy.Write(kPrefClassWindow, uint32_t(windowID), &old, sizeof(old));
    const int32_t oldVisible = visible;
    legacy.Write(kPrefClassVisible, uint32_t(windowID), &oldVisible, sizeof(oldVisible));
    CPref::Sync();
}

QRect KeepOnDesktop(const QRect& saved, const QRect& fallback) {
    bool onScreen = false;
    const QRect desktop = DesktopRect(&onScreen, saved);
    // With no screens there is nothing to compare with, so the saved rectangle stands.
    if (desktop.isEmpty())
        return saved;
    QRect rect = saved;
    // Only a rectangle lying wholly left or right of the desktop moves, to the desktop's left
    // edge, and partly visible ones stay. For example, on a desktop 1920 wide starting at 0, a
    // saved left of 2500 becomes 0.
    if (rect.left() > desktop.right() || rect.right() < desktop.left())
        rect.moveLeft(desktop.left());
    if (rect.top() > desktop.bottom() || rect.bottom() < desktop.top())
        rect.moveTop(desktop.top());
    // Still on no screen (a gap between screens): the window's own bounds.
    DesktopRect(&onScreen, rect);
    // The fallback is the window's current geometry, as passed in by RestoreWindowPosition.
    return onScreen ? rect : fallback;
}

void SetDefaultWindowLocation(QWidget* window, ResIDT windowID) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int width = window->width();
    const int height = window->height();
    int left = available.left();
    // This puts the window's bottom edge on the available area's last row. For example, with the
    // area from 0 to 1079 and a height of 300, top is 780.
    int top = available.bottom() + 1 - height;
    switch (windowID) {
        case kChatWindowID:
            break;
        case kMainWindowID:
            // For example, a top of 780 lifts the main window to 436.
            top -= kMainAboveChat;
            break;
        case kClientListWindowID:
            left += kClientListOffset;
            break;
        default:
            return;  // other windows keep their place
    }
    // A top pushed above the area, by a tall window or by the main window's lift, restarts at the
    // area's top.
    if (top < available.top() || top > available.bottom())
        top = available.top();
    // left is kept while any part of the window's width overlaps the area. Otherwise it returns to
    // the left edge.
    if (!(left <= available.right() && left + width >= available.left()))
        left = available.left();
    window->move(left, top);
}

bool HasSavedWindowPosition(ResIDT windowID) {
    pref_rect_t rect;
    return ReadSavedPlace(windowID, &rect);
}

void ArrangeFirstStart(QWidget* main, QWidget* chat) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The sizes they will have once shown: no smaller than their layouts need.
    main->resize(main->size().expandedTo(main->minimumSizeHint()));
    chat->resize(chat->size().expandedTo(chat->minimumSizeHint()));
    main->move(available.topLeft());
    // For example, with the area's left at 0 and a main window 600 wide, the chat would start at
    // 608, with the room running from there to the area's right edge.
    const int besideLeft = available.left() + main->width() + kWindowGap;
    const int besideRoom = available.right() + 1 - besideLeft;
    // The chat goes beside the main window when its minimum width fits there. It is narrowed to
    // the room, which is never below that minimum.
    if (chat->minimumSizeHint().width() <= besideRoom) {
        chat->resize(std::min(chat->width(), besideRoom), chat->height());
        chat->move(besideLeft, available.top());
        return;
    }
    // Too narrow: below, leaving room for the main window's title bar.
    const int belowTop = available.top() + main->height() + kTitleBarAllowance + kWindowGap;
    const int room = available.bottom() + 1 - belowTop;
    // With under 240 pixels below the main window, the chat keeps its full size at the top right,
    // where it may overlap the main window.
    if (room < kShortestChat) {
        chat->move(available.right() + 1 - chat->width(), available.top());
        return;
    }
    // The chat is shortened to the room below, never lengthened.
    chat->resize(chat->width(), std::min(chat->height(), room));
    chat->move(available.left(), belowTop);
}

bool RestoreWindowPosition(QWidget* window, ResIDT windowID, bool moveOnly) {
    pref_rect_t rect;
    const bool found = ReadSavedPlace(windowID, &rect);
    CPreferences legacy;
    // A saved rectangle with no width or no height is treated as none, yet found still reports
    // that one was read.
    if (!found || rect.right <= rect.left || rect.bottom <= rect.top) {
        SetDefaultWindowLocation(window, windowID);
    } else {
        const QRect saved(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        const QRect placed = KeepOnDesktop(saved, window->geometry());
        // moveOnly keeps the window's current size and takes only the saved top-left corner.
        if (moveOnly)
            window->move(placed.topLeft());
        else
            window->setGeometry(placed);
    }

    int visible = 0;
    int32_t oldVisible = 0;
    size_t length = sizeof(oldVisible);
    // Visibility comes from the property list, else from the legacy item. With neither, the
    // window's visibility is left as it is.
    if (CPref::Read(Key("Visible_", windowID).c_str(), &visible) == 0)
        window->setVisible(visible != 0);
    else if (legacy.Read(kPrefClassVisible, uint32_t(windowID), &oldVisible, &length) == 0)
        window->setVisible(oldVisible != 0);
    return found;
}
