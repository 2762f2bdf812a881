#pragma once

#include <QString>
#include <QWidget>

class QLabel;

#include "framework/FrameworkTypes.h"

// Every pane's objectName is its four-character ID ("LOCL"), so a window's panes, and the
// tests, find it with findChild.

QString PaneIDName(PaneIDT id);
void SetPaneID(QWidget* pane, PaneIDT id);
// A label pane that shows its text as plain text: names come from the directory and the
// network and must never be read as markup.
QLabel* MakePlainLabel(PaneIDT id);
// The pane's ID, or 0 when its name is not a four-character code.
PaneIDT GetPaneID(const QWidget* pane);

// The pane itself when it has the ID, else the first descendant that has it; null if none.
QWidget* FindPaneByID(QWidget* root, PaneIDT id);

template <class T>
T* FindPaneByID(QWidget* root, PaneIDT id) {
    return dynamic_cast<T*>(FindPaneByID(root, id));
}
