/*
 * Maps bundle-style relative paths such as "Contents:Resources:x" to real paths around the running
 * executable. BundlePathFrom picks the Helpers or Resources folder through BundleFolder, and
 * AppendParts turns the ':'-separated rest into '/'-separated parts. GetFSpFromApp supplies the
 * executable's folder from /proc/self/exe, and FindResourcePath builds a Resources path from a
 * name and an extension and requires a regular file.
 */
#include "foundation/Bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kHelpersPrefix = "Contents:Helpers:";
constexpr std::string_view kResourcesPrefix = "Contents:Resources:";

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ParentOf(const std::string& folder) {
    std::size_t slash = folder.rfind('/');
    // A top-level path such as "/bin" has "/" as its parent, not an empty string.
    if (slash == std::string::npos || slash == 0)
        return "/";
    return folder.substr(0, slash);
}

std::string BundleFolder(const std::string& executableFolder, bool helpers) {
    const char* subfolder = helpers ? "Helpers" : "Resources";
    // An absolute ZORVI_BUNDLE_DIR is used only when its subfolder exists. Next comes an installed
    // layout under the executable's parent: /usr/bin gives /usr/share/zorvi or /usr/lib/zorvi.
    // Otherwise the subfolder next to the executable is used.
    const char* overrideFolder = getenv("ZORVI_BUNDLE_DIR");
    if (overrideFolder && *overrideFolder == '/') {
        std::string candidate = std::string(overrideFolder) + "/" + subfolder;
        if (IsFolder(candidate))
            return candidate;
    }
    std::string installed = ParentOf(executableFolder) + (helpers ? "/lib/zorvi" : "/share/zorvi");
    if (IsFolder(installed))
        return installed;
    return executableFolder + "/" + subfolder;
}

// ':' separated parts to '/' separated ones; refuses parts that would leave the folder.
bool AppendParts(std::string_view parts, std::string* path) {
    std::size_t start = 0;
    // The <= test makes sure the text after the last ':', even when it is empty, is still taken as
    // a part.
    while (start <= parts.size()) {
        std::size_t end = parts.find(':', start);
        if (end == std::string_view::npos)
            end = parts.size();
        std::string_view part = parts.substr(start, end - start);
        if (part == "." || part == ".." || part.find('/') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return false;
        // Empty parts from doubled colons add nothing, so "a::b" becomes "/a/b".
        if (!part.empty()) {
            *path += '/';
            path->append(part);
        }
        start = end + 1;
    }
    // A trailing ':' leaves a trailing '/' on the result.
    if (!parts.empty() && parts.back() == ':')
        *path += '/';
    return true;
}

}  // namespace

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink adds no NUL, so the string is built from the returned length; if readlink fails,
    // the current folder "." is used.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    return ParentOf(std::string(buffer, static_cast<std::size_t>(length)));
}

int BundlePathFrom(const std::string& executableFolder, const char* relativePath,
                   std::string* file) {
    if (!relativePath || !file)
        return -1;
    std::string_view relative(relativePath);
    bool helpers = relative.starts_with(kHelpersPrefix);
    if (!helpers && !relative.starts_with(kResourcesPrefix))
        return -1;
    std::string path = BundleFolder(executableFolder, helpers);
    std::string_view rest =
        relative.substr(helpers ? kHelpersPrefix.size() : kResourcesPrefix.size());
    if (!AppendParts(rest, &path))
        return -1;
    *file = path;
    return 0;
}

int GetFSpFromApp(const char* relativePath, std::string* file) {
    return BundlePathFrom(ExecutableFolder(), relativePath, file);
}

int FindResourcePath(const char* name, const char* extension, std::string* file) {
    if (!name || !*name || !file)
        return -1;
    std::string relative = std::string(kResourcesPrefix) + name;
    if (extension && *extension)
        relative += std::string(".") + extension;
    std::string path;
    if (GetFSpFromApp(relative.c_str(), &path) != 0 || !IsFile(path))
        return -1;
    *file = path;
    return 0;
}
