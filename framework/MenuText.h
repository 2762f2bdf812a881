#pragma once

class QMenu;

// Item texts of menus built at run time (the participant menus), given as length-prefixed
// Mac Roman strings. Items are numbered from 1, separators included.

// 0 when the item's text equals `name` ignoring case, and also when the item does not
// exist; otherwise negative or positive as the item's text sorts before or after the name.
int CompareMenuItem(QMenu* menu, int item, const unsigned char* name);
void SetMenuItemName(QMenu* menu, int item, const unsigned char* name);
// Inserts an item after item `afterItem` (0 puts it first; past the end appends).
void InsertMenuItemName(QMenu* menu, const unsigned char* name, int afterItem);
