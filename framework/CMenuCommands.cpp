/*
 * Connects Qt menus to the command chain. An action carries a command number in a dynamic
 * property. Without one, it gets a synthetic command built from its menu's ID and its position.
 * Before a menu shows, each action's enabled state, check mark and text are asked of the current
 * target. When an action fires, its command goes to the target only if the target reports it
 * enabled. The target is the nearest commander of the focused widget, else of the active window,
 * else the application.
 */
#include "framework/CMenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QVariant>
#include <QWidget>
#include <string>

#include "framework/CCommander.h"

namespace {
constexpr char kCommandProperty[] = "zorviCommand";
constexpr char kMenuIDProperty[] = "zorviMenuID";
}  // namespace

CMenuCommands::CMenuCommands(CCommander& application, QObject* parent)
    : QObject(parent), fApplication(application) {}

void CMenuCommands::SetCommand(QAction* action, CommandT command) {
    // Stored as an int; GetCommand turns it back into a CommandT.
    if (action)
        action->setProperty(kCommandProperty, int(command));
}

CommandT CMenuCommands::GetCommand(const QAction* action) {
    if (!action || action->isSeparator())
        return 0;
    const QVariant command = action->property(kCommandProperty);
    // An explicit command always wins, even 0, which leaves the action inert.
    if (command.isValid())
        return CommandT(command.toInt());
    // Example: the third action of a menu with ID 200 and no command property gives
    // SyntheticCommand(200, 3). The index counts every action, separators included, so item
    // numbers match positions in the menu.
    for (QObject* owner : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(owner);
        const ResIDT menuID = GetMenuID(menu);
        if (!menu || menuID <= 0)
            continue;
        const qsizetype index = menu->actions().indexOf(const_cast<QAction*>(action));
        // The limit keeps the item number within the range of int16_t.
        if (index >= 0 && index < 0x7FFF)
            return CCommander::SyntheticCommand(menuID, int16_t(index + 1));
    }
    return 0;
}

void CMenuCommands::SetMenuID(QMenu* menu, ResIDT menuID) {
    if (menu)
        menu->setProperty(kMenuIDProperty, int(menuID));
}

ResIDT CMenuCommands::GetMenuID(const QMenu* menu) {
    if (!menu)
        return 0;
    // A menu without the property reads as 0, which GetCommand treats as having no ID.
    return ResIDT(menu->property(kMenuIDProperty).toInt());
}

QMenu* CMenuCommands::FindMenuByID(QObject* owner, ResIDT menuID) {
    if (!owner)
        return nullptr;
    // The owner itself is checked first. findChildren then searches all descendants, and the first
    // menu with that ID wins.
    if (auto* menu = qobject_cast<QMenu*>(owner); menu && GetMenuID(menu) == menuID)
        return menu;
    for (QMenu* menu : owner->findChildren<QMenu*>()) {
        if (GetMenuID(menu) == menuID)
            return menu;
    }
    return nullptr;
}

void CMenuCommands::AttachMenu(QMenu* menu) {
    if (!menu)
        return;
    // UniqueConnection stops a second AttachMenu call from connecting `triggered` to the same menu
    // twice.
    connect(menu, &QMenu::triggered, this, &CMenuCommands::OnTriggered, Qt::UniqueConnection);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    for (QAction* action : menu->actions()) {
        // Submenus present now are attached recursively; a submenu added later needs its own call.
        if (action->menu())
            AttachMenu(action->menu());
    }
}

void CMenuCommands::UpdateMenu(QMenu* menu) const {
    CCommander* target = GetTarget();
    for (QAction* action : menu->actions()) {
        const CommandT command = GetCommand(action);
        // Separators, and actions with neither a command nor a menu ID, are left alone.
        if (command == 0)
            continue;
        // The defaults are disabled, no mark and no new text, so a chain that writes nothing
        // leaves the action in that state.
        bool enabled = false;
        bool usesMark = false;
        uint16_t mark = kNoMark;
        std::string name;
        target->FindCommandStatus(command, enabled, usesMark, mark, name);
        action->setEnabled(enabled);
        action->setCheckable(usesMark);
        if (usesMark)
            action->setChecked(mark != kNoMark);
        if (!name.empty())
            action->setText(QString::fromStdString(name));
    }
}

CCommander* CMenuCommands::GetTarget() const {
    if (CCommander* focused = CommanderForWidget(QApplication::focusWidget()))
        return focused;
    if (CCommander* window = CommanderForWidget(QApplication::activeWindow()))
        return window;
    return &fApplication;
}

bool CMenuCommands::DoCommand(CommandT command, void* parameter) const {
    CCommander* target = GetTarget();
    bool enabled = false;
    bool usesMark = false;
    uint16_t mark = kNoMark;
    std::string name;
    target->FindCommandStatus(command, enabled, usesMark, mark, name);
    // Checked again here because DoCommand can be called without the menu having been updated.
    if (!enabled)
        return false;
    return target->ObeyCommand(command, parameter);
}

void CMenuCommands::OnTriggered(QAction* action) {
    // A submenu's item reaches its own menu's connection and every parent menu's: answer it
    // once, from the menu that holds it.
    auto* menu = qobject_cast<QMenu*>(sender());
    // sender() is the menu whose connection fired; contains() answers only in the menu that
    // directly holds the action.
    if (!menu || !menu->actions().contains(action))
        return;
    const CommandT command = GetCommand(action);
    if (command != 0)
        DoCommand(command);
}

CCommander* CommanderForWidget(QWidget* widget) {
    // Walks up the parent widgets, so the nearest commander ancestor wins; a null widget gives
    // null. dynamic_cast reaches the CCommander base that widgets inherit apart from QWidget.
    for (QWidget* pane = widget; pane; pane = pane->parentWidget()) {
        if (auto* commander = dynamic_cast<CCommander*>(pane))
            return commander;
    }
    return nullptr;
}
