#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "session/engine/ConferenceEnd.h"

// What the user is told when a session could not start or ended, shared by the main window's
// alerts and the chat transcript so both say the same thing.
struct end_context_t {
    std::string sessionName;  // the reflector's description, MacRoman
    std::string sessionHost;  // MacRoman
    int connectTimeout = 0;   // seconds
    int sessionTimeout = 0;   // seconds
};

// The alert for an end the user must be told about at once; empty for ends the user caused,
// answered in a dialog, or saw as the reflector's own notice.
QString ConferenceEndAlert(EConferenceEnd reason, std::string_view detail,
                           const end_context_t& context);

// One line for the chat transcript saying why the session ended; never empty, so every end
// leaves a trace. `detail` carries the reflector's text for a refusal (MacRoman).
QString ConferenceEndChatLine(EConferenceEnd reason, std::string_view detail,
                              const end_context_t& context);
