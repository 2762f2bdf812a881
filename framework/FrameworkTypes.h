#pragma once

#include <cstdint>

// The framework's basic numbers. Messages and commands are signed 32-bit values, often
// four-character codes; pane IDs are four-character codes; windows, dialogs and menus are
// numbered like resources.
using MessageT = int32_t;
using CommandT = int32_t;
using PaneIDT = uint32_t;
using ResIDT = int16_t;

// Modal dialogs end on these messages.
constexpr MessageT kMessageOK = 900;
constexpr MessageT kMessageCancel = 901;

// Marks a menu item can carry (FindCommandStatus).
constexpr uint16_t kNoMark = 0;
constexpr uint16_t kCheckMark = 0x12;
