#pragma once

class CClient;

// What the participant list asks of the participants' video windows, which live above it.
// Main thread only.
class IParticipantVideo {
public:
    virtual ~IParticipantVideo() = default;
    // Opens the participant's video window, or brings it to the front; a participant that
    // asked us to close its video has its window closed instead.
    virtual void ShowVideo(CClient& client) = 0;
    // Closes its window: its video is no longer asked for.
    virtual void HideVideo(CClient& client) = 0;
    // Shows or hides the video of every participant.
    virtual void ShowAllVideo(bool show) = 0;
};
