#pragma once

#include <optional>
#include <string_view>

// Where chat goes once the transport has it: the chat window, the chat log and the
// translation window in the application, the event stream in the headless client.
// `recipient` is empty for a public message; for one we sent privately it names the
// recipient; for a private message received it is an empty name.
class IChatSink {
public:
    virtual ~IChatSink() = default;
    virtual void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                          std::string_view text) = 0;
    virtual void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                              std::string_view text) = 0;
};
