#pragma once

#include <memory>
#include <string_view>

#include "framework/CCommander.h"

class CClient;
class QMenu;

// Menu 132, a participant's commands, as the participant list and the participant's video
// window both open it: show or hide its video (11000), its information (11001), chat with it
// privately (11002), filter its chat (11004), ask it to close our video (11008, only when it
// accepts that) and, in extended mode, its address. Texts and enabling as they stand now.
enum : CommandT {
    kCommandToggleVideo = 11000,
    kCommandClientInfo = 11001,
    kCommandChatTarget = 11002,
    kCommandToggleFilter = 11004,
    kCommandCloseMyVideo = 11008,
};
constexpr ResIDT kClientMenuID = 132;

std::unique_ptr<QMenu> BuildParticipantMenu(const CClient& client, bool extendedMode);

// Passes `command` above `commander` with `name` (Mac Roman) as a length-prefixed string:
// the application carries out 11002 and 11004 for the participant so named.
bool PassWithName(CCommander& commander, CommandT command, std::string_view name);
