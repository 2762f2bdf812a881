#pragma once

#include <cstddef>
#include <cstdint>

class CCommander;
class CPrefStore;
class CPreferences;
class CRepeaterLoop;
class CWindowRegistry;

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

// The preferences window and the block's keeper. The block is loaded once at start-up and
// changes only through the dialog; everyone else reads it through the static getters.
class CPrefWind {
public:
    // Fills the block: defaults, then either the legacy file (until the property list has
    // been written once, kUsePlist) or the property list, each field only where stored.
    static void LoadPreferences();
    static void LoadPreferences(CPrefStore& store, CPreferences& legacy);
    static void SetDefaultValues();
    static void SetDefaultValues(preferences_t* block);
    // Writes kUsePlist and every field to the property list, and the legacy file beside it,
    // then syncs the property list.
    static void SavePreferences();
    static void SavePreferences(CPrefStore& store, CPreferences& legacy);
    static void GetCurrentPrefs(preferences_t* block);
    static void RevertPrefs(const preferences_t* block);
    // Brings the ranged fields into their ranges (values up to the minimum become it).
    static void ClampRanges(preferences_t* block);

    // Runs dialog 128 (other windows disabled); true when the user pressed OK, after which
    // the caller broadcasts PREF. Cancel restores the block as it was before.
    static bool DoPreferences(CCommander* commander);
    static bool DoPreferences(CCommander* commander, const CWindowRegistry& registry,
                              CRepeaterLoop& repeaters);

    static int32_t GetChatMarker();
    static int32_t GetClientTTL();
    static int32_t GetSessionTimeout();
    static bool GetClientAutoOpen();
    static int32_t GetVideoSize();  // the index
    static void GetVideoSize(int* width, int* height);
    static int32_t GetMaxFrameRate();
    static int32_t GetConnectionTimeout();
    static int32_t GetMOTDTimeout();
    static bool GetFixAddressMismatch();
    static bool GetUseRTP();
    static bool GetEnableListener();
    static bool GetShowLocalFrameRate();
    static bool GetUseQuicktimeVid();
    static bool GetAutoFilterChat();
    static bool GetUpdateCheck();
    static bool GetLogChat();
    static bool GetUseVideoBanner();
    static bool GetESCHidesZorvi();
    static bool GetTypingIndicator();
    static const char* GetVidBannerText();
    static const char* GetLogViewer();
    static int32_t GetPacketSize();
    static bool GetShowFlag();
    static const char* GetFlagName();

    // The video size of an index (1 to 8; others are brought into range).
    static void VideoSizeOf(int32_t index, int* width, int* height);
};
