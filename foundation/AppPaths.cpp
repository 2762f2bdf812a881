/*
 * Resolves the application's per-user folders from the XDG base-directory variables, falling back
 * to HOME or the password database, and creates them on request. AppFolderPath picks the base,
 * appends the application's name and any subfolder, and then calls MakeFolders. CPathFinder adds
 * one more name on top and keeps the result, which stays empty on any failure.
 */
#include "foundation/AppPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr const char* kAppName = "zorvi";

std::string HomeFolder() {
    const char* home = getenv("HOME");
    // Only an absolute HOME is used; otherwise the password entry's home folder is tried, and
    // failing that the result is empty so callers give up.
    if (home && *home == '/')
        return home;
    struct passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && *entry->pw_dir == '/')
        return entry->pw_dir;
    return {};
}

// The XDG rules: an absolute setting wins; a relative or empty one is ignored.
std::string BaseFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = getenv(variable);
    if (value && *value == '/')
        return value;
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    return home + "/" + fallbackUnderHome;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool MakeFolders(const std::string& path) {
    if (path.empty())
        return false;
    // Starts at index 1 so a leading '/' makes no empty parent: "/a/b/c" creates "/a", then
    // "/a/b", then "/a/b/c".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string parent = path.substr(0, slash);
        // EEXIST also comes back for an existing file; the IsFolder check at the end tells the two
        // apart.
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsFolder(path);
}

std::string AppFolderPath(AppFolder folder, bool create) {
    std::string path;
    switch (folder) {
        case AppFolder::kConfig:
            path = BaseFolder("XDG_CONFIG_HOME", ".config");
            break;
        case AppFolder::kState:
        case AppFolder::kLogs:
            path = BaseFolder("XDG_STATE_HOME", ".local/state");
            break;
        case AppFolder::kCache:
            path = BaseFolder("XDG_CACHE_HOME", ".cache");
            break;
        case AppFolder::kData:
        case AppFolder::kEmoticons:
            path = BaseFolder("XDG_DATA_HOME", ".local/share");
            break;
    }
    if (path.empty())
        return {};
    path += "/";
    path += kAppName;
    // kLogs shares the state base and kEmoticons shares the data base, each one level deeper, and
    // creation covers that extra level.
    if (folder == AppFolder::kLogs)
        path += "/logs";
    if (folder == AppFolder::kEmoticons)
        path += "/Emoticons";
    if (create && !MakeFolders(path))
        return {};
    return path;
}

CPathFinder::CPathFinder(const char* name, AppFolder folder, bool create) {
    std::string path = AppFolderPath(folder, create);
    if (path.empty())
        return;
    if (name && *name) {
        path += "/";
        path += name;
        if (create && !MakeFolders(path))
            return;
    }
    fPath = path;
}
