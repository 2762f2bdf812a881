/*
 * Keeps the participants' names sorted and mirrors them into each registered menu, after the
 * menu's own items and a separator. Roster events feed Insert and Remove, which change fNames and
 * every live menu at the same position. fNameOf remembers the name each client was inserted under,
 * so a rename or a departure removes the right entry. Item numbers count from 1: with 3 own items
 * the separator is item 4 and name 0 is item 5.
 */
#include "participants/ui/CParticipantMenus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "framework/MenuText.h"
#include "participants/CClient.h"
#include "participants/ClientCompare.h"

namespace {

// A length-prefixed copy of a name, as the menu helpers take names.
std::vector<unsigned char> Prefixed(const std::string& name) {
    // Names over 255 bytes are cut to fit the length byte; "Ann" becomes 3, 'A', 'n', 'n'.
    std::vector<unsigned char> prefixed(1 + std::min<size_t>(name.size(), 255));
    prefixed[0] = uint8_t(prefixed.size() - 1);
    std::copy_n(name.begin(), prefixed[0], prefixed.begin() + 1);
    return prefixed;
}

}  // namespace

void CParticipantMenus::AddMenu(QMenu* menu) {
    if (!menu)
        return;
    // Only the first menu sets the own-item count, so every later menu needs as many own items or
    // NameAt answers for the wrong item.
    if (fOwnItems < 0)
        fOwnItems = int(menu->actions().size());
    // Qt hides a separator with nothing after it.
    menu->addSeparator();
    // fNames is already sorted, so appending each name gives a late menu the same order as the
    // others.
    for (const std::string& name : fNames)
        InsertMenuItemName(menu, Prefixed(name).data(), int(menu->actions().size()));
    fMenus.emplace_back(menu);
}

std::optional<std::string> CParticipantMenus::NameAt(int item) const {
    const int index = item - ItemOf(0);
    if (index < 0 || size_t(index) >= fNames.size())
        return std::nullopt;
    return fNames[size_t(index)];
}

void CParticipantMenus::Insert(const std::string& name) {
    // upper_bound places a name after any that compare equal to it; duplicate names stay as
    // separate items.
    const auto place = std::upper_bound(
        fNames.begin(), fNames.end(), name,
        [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    const size_t index = size_t(place - fNames.begin());
    fNames.insert(place, name);
    for (const QPointer<QMenu>& menu : fMenus) {
        if (menu)
            InsertMenuItemName(menu, Prefixed(name).data(), ItemOf(index) - 1);
    }
}

void CParticipantMenus::Remove(const std::string& name) {
    const auto found = std::find(fNames.begin(), fNames.end(), name);
    if (found == fNames.end())
        return;
    // The item number is taken before the erase shifts the later names up.
    const int item = ItemOf(size_t(found - fNames.begin()));
    fNames.erase(found);
    for (const QPointer<QMenu>& menu : fMenus) {
        // A menu holding fewer actions than the item number is skipped rather than indexed past
        // its end.
        if (!menu || item > menu->actions().size())
            continue;
        QAction* action = menu->actions()[item - 1];
        menu->removeAction(action);
        delete action;
    }
}

void CParticipantMenus::ClientArrived(CClient& client) {
    std::string name(client.GetUserName());
    fNameOf[&client] = name;
    Insert(name);
}

void CParticipantMenus::ClientChanged(CClient& client) {
    const auto known = fNameOf.find(&client);
    // Unknown clients and unchanged names do nothing; a rename is a remove and a reinsert, so the
    // name moves to its sorted place.
    if (known == fNameOf.end() || known->second == client.GetUserName())
        return;
    Remove(known->second);
    known->second = std::string(client.GetUserName());
    Insert(known->second);
}

void CParticipantMenus::ConferenceClosing(CConnection&) {
    while (!fNames.empty())
        Remove(fNames.back());
    // Cleared after the names go, so a later ClientLeaving finds nothing to remove.
    fNameOf.clear();
}

void CParticipantMenus::ClientLeaving(CClient& client, ELeave) {
    const auto known = fNameOf.find(&client);
    if (known == fNameOf.end())
        return;
    Remove(known->second);
    fNameOf.erase(known);
}
