#pragma once

#include "framework/CWindow.h"
#include "session/engine/IChatSink.h"

class QPlainTextEdit;

// Window 133 until the chat window lands: it lists the chat that passes, as plain text.
// Closing it only hides it.
class CChatPlaceholder : public CWindow, public IChatSink {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 133;

    explicit CChatPlaceholder(CCommander* superCommander);

    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override;
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override;

private:
    void Append(std::string_view sender, bool isPrivate, std::string_view text);

    QPlainTextEdit* fDisplay;
};
