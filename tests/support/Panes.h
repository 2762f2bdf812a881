#pragma once

#include <QWidget>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

// A window's pane by its four-character ID; a pane that is not there ends the test with
// its ID named.
template <class T>
T* Pane(QWidget* window, const char (&id)[5]) {
    T* pane = FindPaneByID<T>(window, FourCC(id));
    if (!pane)
        qFatal("no pane %s", id);
    return pane;
}

// The same for an ID held in a table of cases (four characters).
template <class T>
T* PaneNamed(QWidget* window, const char* id) {
    const uint32_t code = uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 |
                          uint32_t(uint8_t(id[2])) << 8 | uint32_t(uint8_t(id[3]));
    T* pane = FindPaneByID<T>(window, code);
    if (!pane)
        qFatal("no pane %s", id);
    return pane;
}
