#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Whether the user is typing, and to whom (none = everyone). The chat input sets it; the
// participant module reads it for each announced entry from the session's thread, hence
// the lock. The application owns one and hands it to both.
class CTypingState {
public:
    // Off clears the participant too.
    void SetTyping(std::optional<std::string> client, bool on) {
        std::lock_guard lock(fLock);
        fOn = on;
        fClient = on ? std::move(client) : std::nullopt;
    }

    // True when typing to everyone or to `client`.
    bool IAmTyping(std::string_view client) const {
        std::lock_guard lock(fLock);
        return fOn && (!fClient || *fClient == client);
    }

    bool IsTyping() const {
        std::lock_guard lock(fLock);
        return fOn;
    }

    std::optional<std::string> GetClient() const {
        std::lock_guard lock(fLock);
        return fClient;
    }

private:
    mutable std::mutex fLock;
    bool fOn = false;
    std::optional<std::string> fClient;
};
