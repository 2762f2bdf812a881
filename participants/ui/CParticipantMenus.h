#pragma once

#include <QPointer>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "participants/IRosterObserver.h"
#include "session/engine/IConferenceObserver.h"

class QMenu;

// The participants' names in the chat-target menu (134) of every menu bar: after the menu's
// own items and a separator, sorted by name, one item per participant. An item sends the
// synthetic command of menu 134 and its position; NameAt answers whom it names. A closing
// session's names go at once, not when its last datagrams have drained. Main thread only.
class CParticipantMenus : public IRosterObserver, public IConferenceObserver {
public:
    static constexpr ResIDT kChatTargetMenuID = 134;
    // The video menu lists the names the same way; its items show the participant's video.
    static constexpr ResIDT kVideoMenuID = 133;

    // A menu bar's menu 134, built alike in every bar; its present items stay first.
    void AddMenu(QMenu* menu);
    // The participant that item `item` (from 1, separators counted) names; none for the
    // menu's own items and past the end.
    std::optional<std::string> NameAt(int item) const;
    const std::vector<std::string>& Names() const { return fNames; }

    // IRosterObserver
    void ClientArrived(CClient& client) override;
    void ClientChanged(CClient& client) override;
    void ClientLeaving(CClient& client, ELeave reason) override;

    // IConferenceObserver
    void ConferenceClosing(CConnection&) override;

private:
    void Insert(const std::string& name);
    void Remove(const std::string& name);
    // The item number of name `index` of the sorted list.
    int ItemOf(size_t index) const { return fOwnItems + 2 + int(index); }

    std::vector<QPointer<QMenu>> fMenus;
    int fOwnItems = -1;               // the menu's own items; set by the first menu
    std::vector<std::string> fNames;  // sorted as names compare (Mac Roman)
    std::unordered_map<const CClient*, std::string> fNameOf;
};
