#pragma once

#include <cstdint>
#include <optional>

// What the participant list and the info window keep between runs, and the one mode they
// ask about. The application gives its stores; tests give plain fields. Main thread only.
class IParticipantWindowSettings {
public:
    virtual ~IParticipantWindowSettings() = default;

    // The list's sort order (a four-character code); none when nothing was stored.
    virtual std::optional<uint32_t> LoadSortOrder() const = 0;
    virtual void SaveSortOrder(uint32_t order) = 0;
    // The info window's transparency, 0 to 100; none when nothing was stored.
    virtual std::optional<int> LoadInfoTransparency() const = 0;
    virtual void SaveInfoTransparency(int transparency) = 0;
    // Extended mode: participants' addresses and the address sort are shown.
    virtual bool ExtendedMode() const = 0;
    // The typing-indicator preference: who types to us is shown only while it is on.
    virtual bool ShowTyping() const = 0;
};
