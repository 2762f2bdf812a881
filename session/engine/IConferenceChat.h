#pragma once

#include <string_view>

// The chat state the roster's announcements carry. IsChatFiltered and IsTypingTo are asked
// from the session thread as well as the main thread, so they must answer under their owner's
// lock; AddToChatFilter comes from the main thread only.
class IConferenceChat {
public:
    virtual ~IConferenceChat() = default;
    virtual bool IsChatFiltered(std::string_view name) const = 0;
    virtual void AddToChatFilter(std::string_view name) = 0;
    virtual bool IsTypingTo(std::string_view name) const = 0;
};
