#pragma once

class CMenuCommands;
class QMenuBar;

// Menu bar 128: the application's menus with their command numbers, routed through the
// command chain (each item asks the chain whether it is enabled before its menu opens).
QMenuBar* BuildMenuBar(CMenuCommands& commands);
