#pragma once

#include <QObject>

#include "framework/FrameworkTypes.h"

class CCommander;
class QAction;
class QMenu;
class QWidget;

// Routes menu items into the command chain. An item carries its command number (SetCommand);
// an item without one sends the synthetic command of its menu's ID and its position. Before
// a menu opens, every item asks the chain (FindCommandStatus) whether it is enabled, marked
// and how it reads; a triggered item goes to ObeyCommand of the current target: the commander
// of the focused widget or one of its parents, else of the active window, else the
// application.
class CMenuCommands : public QObject {
    Q_OBJECT

public:
    explicit CMenuCommands(CCommander& application, QObject* parent = nullptr);

    static void SetCommand(QAction* action, CommandT command);
    // The item's command, or its synthetic command; 0 for separators and items of unnumbered
    // menus.
    static CommandT GetCommand(const QAction* action);

    static void SetMenuID(QMenu* menu, ResIDT menuID);
    static ResIDT GetMenuID(const QMenu* menu);
    // The menu with that ID among `owner`'s descendants (a menu bar, a window), or null.
    static QMenu* FindMenuByID(QObject* owner, ResIDT menuID);

    // Routes the menu's items (and those of its submenus) and refreshes them before they
    // show.
    void AttachMenu(QMenu* menu);
    void UpdateMenu(QMenu* menu) const;

    CCommander* GetTarget() const;
    // Sends a command down the chain as a menu would: refused when the chain says it is
    // disabled (a shortcut can fire while its menu is closed and its state stale).
    bool DoCommand(CommandT command, void* parameter = nullptr) const;

private:
    void OnTriggered(QAction* action);

    CCommander& fApplication;
};

// The commander of a widget or of the nearest parent that is one; null if none.
CCommander* CommanderForWidget(QWidget* widget);
