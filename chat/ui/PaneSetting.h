#pragma once

#include <cstdint>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

// A window setting as stored twice: its property-list key and its legacy item.
struct Setting {
    const char* key;
    uint32_t legacy;
};

// Tags a control with its four-character pane ID and hands it back, so a layout reads as a list.
template <class T>
T* Pane(T* widget, const char (&id)[5]) {
    SetPaneID(widget, FourCC(id));
    return widget;
}
