/*
 * Keeps the commander tree as a pointer up to the supercommander and a list of subcommanders,
 * which SetSuperCommander keeps in step. Commands, status queries and key presses that a subclass
 * does not handle climb the chain. At the top, ObeyCommand and HandleKeyPress return false and
 * FindCommandStatus disables the item. Synthetic commands pack a menu ID and an item number into a
 * negative CommandT.
 */
#include "framework/CCommander.h"

#include <algorithm>

CCommander::CCommander(CCommander* superCommander) {
    SetSuperCommander(superCommander);
}

CCommander::~CCommander() {
    // Copied, because each SetSuperCommander below erases that sub from fSubCommanders while the
    // loop walks it.
    const std::vector<CCommander*> orphans = fSubCommanders;
    for (CCommander* sub : orphans)
        sub->SetSuperCommander(fSuperCommander);
    // Leaves its own supercommander's list, so that list keeps no pointer to this commander.
    SetSuperCommander(nullptr);
}

void CCommander::SetSuperCommander(CCommander* superCommander) {
    // A commander above itself would make every unhandled command loop forever.
    for (CCommander* above = superCommander; above; above = above->fSuperCommander) {
        if (above == this)
            return;
    }
    if (fSuperCommander) {
        auto& siblings = fSuperCommander->fSubCommanders;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    fSuperCommander = superCommander;
    if (fSuperCommander)
        fSuperCommander->fSubCommanders.push_back(this);
}

bool CCommander::ObeyCommand(CommandT command, void* parameter) {
    if (!fSuperCommander)
        return false;
    return fSuperCommander->ObeyCommand(command, parameter);
}

void CCommander::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                   std::string& name) {
    if (fSuperCommander) {
        fSuperCommander->FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    }
    // Only `enabled` is written here; usesMark, mark and name keep whatever the caller put in
    // them.
    enabled = false;
}

bool CCommander::HandleKeyPress(const CKeyPress& keyPress) {
    if (!fSuperCommander)
        return false;
    return fSuperCommander->HandleKeyPress(keyPress);
}

// A synthetic command is -(menuID × 65536 + item): negative, so it never meets a real one.
CommandT CCommander::SyntheticCommand(ResIDT menuID, int16_t menuItem) {
    // A menu ID or item that is zero or negative gives 0, which the menu code treats as no
    // command.
    if (menuID <= 0 || menuItem <= 0)
        return 0;
    // Example: menu 128, item 3 gives 128 << 16 | 3 = 8388611, so the command is -8388611.
    return -((CommandT(menuID) << 16) | CommandT(menuItem));
}

bool CCommander::IsSyntheticCommand(CommandT command, ResIDT& menuID, int16_t& menuItem) {
    if (command >= 0)
        return false;
    const uint32_t magnitude = 0u - uint32_t(command);  // no overflow for the smallest value
    const uint32_t menu = magnitude >> 16;
    const uint32_t item = magnitude & 0xFFFF;
    // Both parts must lie between 1 and 0x7FFF, so negatives that no positive menu ID and item
    // could produce are rejected.
    if (menu == 0 || menu > 0x7FFF || item == 0 || item > 0x7FFF)
        return false;
    menuID = ResIDT(menu);
    menuItem = int16_t(item);
    return true;
}
