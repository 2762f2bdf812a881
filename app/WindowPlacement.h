#pragma once

#include "framework/FrameworkTypes.h"

class QRect;
class QWidget;

// A window's place and visibility, kept under "Window_<n>" and "Visible_<n>" in the
// property-list store and as the legacy records 'WIND' and 'WINV' of item <n>.

// Writes both stores and syncs the property list.
void SaveWindowPosition(QWidget* window, ResIDT windowID);
// Puts the window where it was, kept on the desktop; with `moveOnly` its size stays. True
// when a saved place was found.
bool RestoreWindowPosition(QWidget* window, ResIDT windowID, bool moveOnly);

// Where a window without a saved place opens: the chat window (133) at the bottom left of
// the available area, the main window (134) above it, the participant list (131) to the
// right; others stay where they are.
void SetDefaultWindowLocation(QWidget* window, ResIDT windowID);

// A window has a saved place (in either store).
bool HasSavedWindowPosition(ResIDT windowID);

// The first start, when neither window has a saved place: the main window at the top left of
// the available area and the chat window beside it, or below it (shortened to fit) when the
// screen is too narrow, so neither hides the other's controls.
void ArrangeFirstStart(QWidget* main, QWidget* chat);

// A saved rectangle brought onto the desktop (the union of the screens): one lying wholly
// beyond an edge comes back to the desktop's left or top edge; `fallback` stands in for one
// that still lies on no screen (a gap between screens).
QRect KeepOnDesktop(const QRect& saved, const QRect& fallback);
