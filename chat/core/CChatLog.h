#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class IChatFilterQuery;
class IPreferences;

// A session's chat log: one plain-text file per reflector name in the log folder, appended
// to across sessions, written only while logging is on. Texts are written as the bytes they
// are (Mac Roman). Each entry is flushed at once; a file that cannot be opened just leaves
// the entry out.
class CChatLog {
public:
    // Numbers of the texts of string list 1000 that the log uses.
    enum : int {
        kConnectedString = 13,
        kDisconnectedString = 14,
        kPrivateTargetString = 15,
        kPrivateString = 25,
        kArrivedString = 26,
        kLeftString = 27,
    };
    static constexpr std::size_t kMaxNameLength = 255;
    static constexpr std::size_t kMaxTextLength = 65535;

    // What else the log asks of the application. Anything left empty takes the application's
    // own answer: the clock, the log folder. Extended mode (addresses of participants) is
    // the settings file's (CPreferences::HasCMV).
    struct Settings {
        std::function<std::string()> dateTime;  // Mac Roman
        std::function<std::string()> folder;    // no trailing separator; empty = none
        const IChatFilterQuery* filter = nullptr;
    };

    // Logs while `preferences` says "log chat" (asked at each entry); it outlives the log.
    CChatLog(const IPreferences& preferences, Settings settings);
    ~CChatLog();
    CChatLog(const CChatLog&) = delete;
    CChatLog& operator=(const CChatLog&) = delete;

    // Remembers the name (cut to 255 bytes) and opens its file when logging is on.
    // 0, or -1 (also for an empty name or while logging is off).
    int Open(std::string_view name);
    // Opens the file of the remembered name. 0 or -1.
    int Open();
    // Closes the file and forgets the name.
    void Close();

    void LogConnection(std::string_view host, int conferenceID, bool connected);
    // `networkAddress` is shown in extended mode only.
    void LogParticipant(std::string_view name, uint32_t networkAddress, bool arrived);
    // A target (even empty) marks a private line; a non-empty one is the addressee of a line
    // the user sent. -1 when the sender is filtered or the file cannot be opened, else 0.
    int LogChat(std::string_view name, std::optional<std::string_view> target, const char* text,
                std::size_t length);

    bool IsOpen() const { return fFile != nullptr; }
    const std::string& Name() const { return fName; }
    // The file the remembered name logs to; empty without a name or a folder.
    std::string LogPath() const;

    // A file name that stays inside the log folder whatever the reflector calls itself.
    static std::string SafeFileName(std::string_view name);
    // The log folder of the application, created when missing; empty when it cannot be had.
    static std::string LogFolder();
    // The local date in long form, a space, and the time of day with seconds (Mac Roman).
    static std::string LogDateTime();

private:
    bool LoggingOn() const;
    // Logging on and the file open (opening it if need be).
    bool Ready();
    void Write(std::string_view bytes);
    std::string DateTime() const;

    const IPreferences& fPreferences;
    Settings fSettings;
    std::string fName;
    std::FILE* fFile = nullptr;
};
