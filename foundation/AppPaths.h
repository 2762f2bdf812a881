#pragma once

#include <string>

// The client's folders under the XDG base directories. Each is created (with any missing
// parents of our own) with mode 0700 when asked for; the result has no trailing separator
// and is empty when the folder cannot be had.
enum class AppFolder {
    kConfig,     // $XDG_CONFIG_HOME/zorvi: Settings, reflectors.db, flags.db, cmv, zorvi.plist
    kState,      // $XDG_STATE_HOME/zorvi: diagnostics files
    kLogs,       // $XDG_STATE_HOME/zorvi/logs: chat logs
    kCache,      // $XDG_CACHE_HOME/zorvi: cached banners
    kData,       // $XDG_DATA_HOME/zorvi
    kEmoticons,  // $XDG_DATA_HOME/zorvi/Emoticons: the user's own emoticons
};

std::string AppFolderPath(AppFolder folder, bool create = true);

// A path under one of the client's folders, with `name` (if given) appended and created as
// a folder when `create` is set. Computed once and kept.
class CPathFinder {
public:
    CPathFinder(const char* name, AppFolder folder, bool create);

    // The full path, or null when the folder could not be had.
    const char* Path() const { return fPath.empty() ? nullptr : fPath.c_str(); }

private:
    std::string fPath;
};

// Creates `path` and its missing parents with mode 0700; true when it is a folder afterwards.
bool MakeFolders(const std::string& path);
