/*
 * Serves the application's string list through the resource-string interface. A table from index
 * to English text, built on first use, answers for list kList only. Install creates one shared
 * instance and registers it with SetResourceStrings, so later getrestring lookups, such as the
 * about box's, find these texts.
 */
#include "app/AppStrings.h"

#include <map>

namespace {

const std::map<int, const char*>& Strings() {
    // A function-local static is built once, on the first lookup.
    static const std::map<int, const char*> strings = {
        {CAppStrings::kShowVideo, "Show Video"},
        {CAppStrings::kHideVideo, "Hide Video"},
        {CAppStrings::kFreezeVideo, "Freeze Video"},
        {CAppStrings::kUnfreezeVideo, "Unfreeze Video"},
        {CAppStrings::kSendVideoItem, "Send Video"},
        {CAppStrings::kStopVideoItem, "Stop Sending Video"},
        {CAppStrings::kFilterChat, "Filter Chat"},
        {CAppStrings::kUnfilterChat, "Unfilter Chat"},
        {CAppStrings::kNeverAccessed, "Never"},
        {CAppStrings::kLanguage, "(en)"},
        {CAppStrings::kChatLogConnected, "Connected to"},
        {CAppStrings::kChatLogDisconnected, "Disconnected from"},
        {CAppStrings::kChatLogPrivateTarget, "to"},
        {CAppStrings::kSourceSettingsTitle, "Video Source Settings"},
        {CAppStrings::kCodecSettingsTitle, "Compression Settings"},
        {CAppStrings::kDefaultNickname, "Your Name"},
        {CAppStrings::kEmptyNickname, "Please type a nickname before you connect."},
        {CAppStrings::kDefaultNicknameRefused,
         "Please choose a nickname of your own before you connect."},
        {CAppStrings::kChatLogPrivate, "private"},
        {CAppStrings::kChatLogArrived, "arrived"},
        {CAppStrings::kChatLogLeft, "left"},
        {CAppStrings::kCloseMyVideo, "Ask to Close My Video"},
        {CAppStrings::kShowMyVideo, "Let See My Video Again"},
        {CAppStrings::kMotdTitle, "Message of the day: "},
        {CAppStrings::kRefusalTitle, "Connection refused: "},
        {CAppStrings::kLocalEntryName, "Local Reflector"},
    };
    return strings;
}

}  // namespace

// For an unknown list or index, the answer is false and `text` is left unchanged.
bool CAppStrings::GetResourceString(int list, int index, std::string& text) const {
    if (list != kList)
        return false;
    auto found = Strings().find(index);
    if (found == Strings().end())
        return false;
    text = found->second;
    return true;
}

const CAppStrings& CAppStrings::Install() {
    // The static instance lives until the program ends, so the pointer handed to
    // SetResourceStrings stays valid. Calling Install again registers the same object again.
    static const CAppStrings strings;
    SetResourceStrings(&strings);
    return strings;
}
