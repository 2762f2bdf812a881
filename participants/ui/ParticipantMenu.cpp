/*
 * Builds a participant's menu afresh on each call, so every toggled text and every enabled state
 * reflects the client at that moment. Commands that need a participant's name are passed up the
 * commander chain with the name attached.
 */
#include "participants/ui/ParticipantMenu.h"

#include <QMenu>
#include <algorithm>
#include <cstring>

#include "framework/CMenuCommands.h"
#include "participants/CClient.h"
#include "participants/ui/ParticipantStrings.h"
#include "session/NetUtils.h"

namespace {

QAction* AddItem(QMenu& menu, const QString& text, CommandT command) {
    QAction* action = menu.addAction(text);
    CMenuCommands::SetCommand(action, command);
    return action;
}

}  // namespace

std::unique_ptr<QMenu> BuildParticipantMenu(const CClient& client, bool extendedMode) {
    auto menu = std::make_unique<QMenu>();
    CMenuCommands::SetMenuID(menu.get(), kClientMenuID);
    menu->setToolTipsVisible(true);
    // Each toggle names the action it would take now: while the video window is open, the item
    // reads as hide.
    AddItem(*menu, ListString(client.HasVideoWindow() ? kStringHideVideo : kStringShowVideo),
            kCommandToggleVideo);
    AddItem(*menu, ParticipantInfoText(), kCommandClientInfo);
    AddItem(*menu, ChatPrivatelyText(), kCommandChatTarget);
    AddItem(*menu, ListString(client.ChatIsFiltered() ? kStringUnfilterChat : kStringFilterChat),
            kCommandToggleFilter);
    QAction* closeMine = AddItem(
        *menu, ListString(client.GetCloseMyVideo() ? kStringShowMyVideo : kStringCloseMyVideo),
        kCommandCloseMyVideo);
    // Disabled, not left out, so the items after it keep their positions when the participant
    // refuses.
    closeMine->setEnabled(client.AcceptsVidClosure());
    if (extendedMode) {
        // Item 6: where the participant is, for reading only.
        QAction* address = menu->addAction(
            AddressText(QString::fromStdString(AddressToDotted(client.GetAddress()))));
        // No command is set; being disabled, the item only displays the address.
        address->setEnabled(false);
    }
    return menu;
}

bool PassWithName(CCommander& commander, CommandT command, std::string_view name) {
    CCommander* above = commander.GetSuperCommander();
    if (!above)
        return false;
    // A zeroed 256-byte buffer holds one length byte and at most 255 name bytes; it exists only
    // for the ObeyCommand call.
    unsigned char prefixed[256] = {};
    prefixed[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(prefixed + 1, name.data(), prefixed[0]);
    return above->ObeyCommand(command, prefixed);
}
