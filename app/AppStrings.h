/*
 * Declares the indexes of string list 1000 and a lookup that answers only for that list.
 */
#pragma once

#include "foundation/ResourceStrings.h"

// The application's user-interface strings (string list 1000), installed at start-up.
class CAppStrings : public IResourceStrings {
public:
    static constexpr int kList = 1000;
    // The indexes have gaps (7, 11, 16 to 19, 30). Those have no text, and lookups for them answer
    // false.
    enum : int {
        kShowVideo = 1,
        kHideVideo = 2,
        kFreezeVideo = 3,
        kUnfreezeVideo = 4,
        kSendVideoItem = 5,
        kStopVideoItem = 6,
        kFilterChat = 8,
        kUnfilterChat = 9,
        kNeverAccessed = 10,
        kLanguage = 12,
        kChatLogConnected = 13,
        kChatLogDisconnected = 14,
        kChatLogPrivateTarget = 15,
        kSourceSettingsTitle = 20,
        kCodecSettingsTitle = 21,
        kDefaultNickname = 22,
        kEmptyNickname = 23,
        kDefaultNicknameRefused = 24,
        kChatLogPrivate = 25,
        kChatLogArrived = 26,
        kChatLogLeft = 27,
        kCloseMyVideo = 28,
        kShowMyVideo = 29,
        kMotdTitle = 31,
        kRefusalTitle = 32,
        kLocalEntryName = 33,
    };

    bool GetResourceString(int list, int index, std::string& text) const override;

    // The application's list; installs it on first use.
    static const CAppStrings& Install();
};
