#pragma once

class CGWorld;

// Who shows the local picture: the main window's preview, the local video window.
class ILocalPictureView {
public:
    virtual ~ILocalPictureView() = default;
    // A new local picture is in `picture` (the source's own, valid until the next one);
    // `preview` while the main window shows it.
    virtual void LocalPictureReady(CGWorld& picture, bool preview) = 0;
};

// What a window that shows our own video may ask of the program's video: to be handed each
// new picture, and whether the picture is frozen and whether it goes out. Main thread only.
class ILocalVideo {
public:
    virtual ~ILocalVideo() = default;
    virtual void AddView(ILocalPictureView* view) = 0;
    virtual void RemoveView(ILocalPictureView* view) = 0;
    virtual bool IsFrozen() const = 0;
    virtual bool IsSendingVideo() const = 0;
};
