#pragma once

#include <cstdint>

// What the rest of the program reads of the preference block, so the windows and the code
// below them can be handed a fake or the application's one block. Getters only: changing
// the block is the preferences dialog's business.
class IPreferences {
public:
    virtual ~IPreferences() = default;

    virtual int32_t GetChatMarker() const = 0;  // minutes between chat markers, 0 = off
    virtual int32_t GetClientTTL() const = 0;   // seconds
    virtual int32_t GetSessionTimeout() const = 0;
    virtual bool GetClientAutoOpen() const = 0;
    virtual int32_t GetVideoSize() const = 0;  // the index, 1 to 8
    virtual void GetVideoSize(int* width, int* height) const = 0;
    virtual int32_t GetMaxFrameRate() const = 0;
    virtual int32_t GetConnectionTimeout() const = 0;
    virtual int32_t GetMOTDTimeout() const = 0;
    virtual bool GetFixAddressMismatch() const = 0;
    virtual bool GetUseRTP() const = 0;
    virtual bool GetEnableListener() const = 0;
    virtual bool GetShowLocalFrameRate() const = 0;
    virtual bool GetUseQuicktimeVid() const = 0;
    virtual bool GetAutoFilterChat() const = 0;
    virtual bool GetUpdateCheck() const = 0;
    virtual bool GetLogChat() const = 0;
    virtual bool GetUseVideoBanner() const = 0;
    virtual bool GetESCHidesZorvi() const = 0;
    virtual bool GetTypingIndicator() const = 0;
    virtual const char* GetVidBannerText() const = 0;  // Mac Roman
    virtual const char* GetLogViewer() const = 0;      // empty = the desktop's default
    virtual int32_t GetPacketSize() const = 0;
    virtual bool GetShowFlag() const = 0;
    virtual const char* GetFlagName() const = 0;
};
