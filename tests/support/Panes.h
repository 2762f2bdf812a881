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

// The same for an ID held in a table of cases.
template <class T>
T* PaneNamed(QWidget* window, const char* id) {
    T* pane = FindPaneByID<T>(window, FourCharCodeFromText(id));
    if (!pane)
        qFatal("no pane %s", id);
    return pane;
}
