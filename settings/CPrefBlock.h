#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/IPreferences.h"

class CPrefStore;
class CPreferences;

// The preference block: the settings edited in the preferences dialog.
struct preferences_t {
    int32_t chatMarker;      // minutes between chat markers, 0 = off
    int32_t clientTTL;       // seconds a participant lives after its last announcement
    int32_t sessionTimeout;  // seconds without received data
    uint8_t clientAutoOpen;  // open a newcomer's video at once
    int32_t videoSize;       // index 1 to 8 into the video sizes
    int32_t maxFrameRate;    // 1 to 256
    int32_t connTimeout;     // seconds
    int32_t motdTimeout;     // seconds
    uint8_t fixAddrMatch;    // repair an address mismatch
    uint8_t useRTP;          //
    uint8_t enableListener;  // accept direct connections
    uint8_t showLocalFrameRate;
    uint8_t useQuicktimeVid;  // kept for the stores; the getter always answers true
    uint8_t autoFilterChat;   // filter newcomers' chat
    uint8_t updateCheck;      // look for a newer version
    uint8_t logChat;
    uint8_t useVideoBanner;  // draw the banner text on own video
    uint8_t escHidesZorvi;   // Escape hides the application (extended mode only)
    uint8_t typingIndicator;
    char vidBannerText[64];  // C string
    char logViewer[1024];    // path of the log viewer application; empty = desktop default
    int32_t maxPacketSize;   // 400 to 1500
    uint8_t showFlag;        // country flag on own video
    char flagName[256];      // region folder and picture name
    char chooseFlag[259];    // the flag's description shown in the dialog
};

// Limits the dialog enforces.
constexpr int32_t kMinPacketSize = 400;
constexpr int32_t kMaxPacketSize = 1500;
constexpr int32_t kMinFrameRate = 1;
constexpr int32_t kMaxFrameRate = 256;
constexpr int32_t kMinVideoSize = 1;
constexpr int32_t kMaxVideoSize = 8;

// The preference block's keeper: the values edited in the preferences dialog, stored in the
// property list and in the legacy settings file. The application makes one, loads it at
// start-up and hands it on (as IPreferences to readers); tests make their own.
//
// Thread: loaded and changed on the main thread only (start-up, the dialog's OK or Cancel).
// The getters are also read by the session's threads through the windows that were given
// the block; each answers one word, as it always has.
class CPrefBlock final : public IPreferences {
public:
    CPrefBlock();  // the defaults

    // Fills the block: defaults, then either the legacy file (until the property list has
    // been written once, kUsePlist) or the property list, each field only where stored.
    void Load(CPrefStore& store, CPreferences& legacy);
    // Writes kUsePlist and every field to the property list, and the legacy file beside it,
    // then syncs the property list.
    void Save(CPrefStore& store, CPreferences& legacy);
    void SetDefaults();

    const preferences_t& Values() const { return fPrefs; }
    // Replaces every value (the dialog's OK, Cancel restoring what was there before).
    void SetValues(const preferences_t& block) { fPrefs = block; }

    static void SetDefaultValues(preferences_t* block);
    // Brings the ranged fields into their ranges (values up to the minimum become it).
    static void ClampRanges(preferences_t* block);
    // The video size of an index (1 to 8; others are brought into range).
    static void VideoSizeOf(int32_t index, int* width, int* height);

    // IPreferences
    int32_t GetChatMarker() const override;
    int32_t GetClientTTL() const override;
    int32_t GetSessionTimeout() const override;
    bool GetClientAutoOpen() const override;
    int32_t GetVideoSize() const override;
    void GetVideoSize(int* width, int* height) const override;
    int32_t GetMaxFrameRate() const override;
    int32_t GetConnectionTimeout() const override;
    int32_t GetMOTDTimeout() const override;
    bool GetFixAddressMismatch() const override;
    bool GetUseRTP() const override;
    bool GetEnableListener() const override;
    bool GetShowLocalFrameRate() const override;
    bool GetUseQuicktimeVid() const override;  // always true
    bool GetAutoFilterChat() const override;
    bool GetUpdateCheck() const override;
    bool GetLogChat() const override;
    bool GetUseVideoBanner() const override;
    bool GetESCHidesZorvi() const override;  // only in extended mode
    bool GetTypingIndicator() const override;
    const char* GetVidBannerText() const override;
    const char* GetLogViewer() const override;
    int32_t GetPacketSize() const override;
    bool GetShowFlag() const override;
    const char* GetFlagName() const override;

private:
    preferences_t fPrefs;
};
