// Snapshots: a participant's name becomes a file name that stays in the Pictures folder, the
// file is always a new one, djpeg reads it, and a failed write leaves nothing behind.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "video/CGWorld.h"
#include "video/Snapshot.h"

namespace fs = std::filesystem;

namespace {

// Returns an opaque picture of the given size, with red rising across it and green equal to the
// row number; note that MakeRect takes the height before the width.
std::unique_ptr<CGWorld> Picture(int width, int height) {
    auto image = std::make_unique<CGWorld>(MakeRect(0, 0, height, width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image->Row(y)[x] =
                0xFF000000u | uint32_t(x * 255 / width) << 16 | uint32_t(y) << 8 | 40;
    }
    return image;
}

// Every entry under `root` (symbolic links not followed) with its kind and contents.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // Keys are paths relative to root, so trees taken before and after a run compare directly.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string what;
        // Links are tested first because is_regular_file follows a link. Recording the link's
        // target, rather than the file behind it, keeps the link itself as an entry.
        if (entry.is_symlink()) {
            what = "link " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            what = "file " + std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            what = "folder";
        }
        entries[fs::relative(entry.path(), root).string()] = what;
    }
    return entries;
}

// The width and height djpeg reads from a JPEG file, or {0, 0}.
std::pair<int, int> DjpegSize(const std::string& path) {
    // The path is quoted for the shell and djpeg's error output is discarded, so a failure shows
    // only as the {0, 0} result.
    const std::string command = "djpeg -pnm '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {0, 0};
    char magic[3] = {};
    int width = 0, height = 0;
    // A PNM header starts with a two-letter magic, followed by the width and then the height.
    const int read = std::fscanf(pipe, "%2s %d %d", magic, &width, &height);
    char buffer[4096];
    // The pixel data is read to the end so that djpeg can finish writing and exit before pclose
    // collects its status.
    while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
    }
    const int status = pclose(pipe);
    // All three header fields and a zero exit status are needed. Any failure gives {0, 0}, which
    // never equals an expected size.
    if (read != 3 || status != 0)
        return {0, 0};
    return {width, height};
}

bool IsPlainFileName(const std::string& name) {
    // A plain name is non-empty, at most NAME_MAX bytes long and does not start with a dot. Bytes
    // of 0x80 and above are allowed, so UTF-8 names pass.
    if (name.empty() || name.size() > NAME_MAX || name[0] == '.')
        return false;
    for (const char c : name) {
        if (c == '/' || uint8_t(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

}  // namespace

// The cases show slashes, control characters and DEL turned into underscores, a leading run of
// dots replaced while later dots stay, Mac Roman converted to UTF-8, and an empty name given a
// default.
TEST(Snapshot, NamesBecomePlainFileNames) {
    const struct {
        std::string participant;
        std::string expected;  // empty: only the rules are checked
    } cases[] = {
        {"Bob", "Bob"},
        {"Caf\x8E", "Caf\xC3\xA9"},  // Mac Roman é
        {"a/b", "a_b"},
        {"..", "__"},
        {".hidden", "_hidden"},
        {"../../x", "___.._x"},
        {"tab\there\x7F", "tab_here_"},
        {"", "Participant"},
        {std::string(255, 'n'), ""},
        {std::string(255, '\xA5'), ""},  // each a three-byte character in UTF-8
    };
    for (const auto& c : cases) {
        const std::string name = make_file_name(c.participant);
        SCOPED_TRACE(c.participant.substr(0, 20));
        if (!c.expected.empty()) {
            EXPECT_EQ(name, c.expected);
        }
        // The suffix " 9999.jpg" stands for a counter and the extension. Even the 255-byte names,
        // one of which grows to three bytes per character in UTF-8, must leave room for it within
        // NAME_MAX.
        EXPECT_TRUE(IsPlainFileName(name + " 9999.jpg"));
    }
}

TEST(Snapshot, HostileNamesLandAsNewFilesInThePicturesFolder) {
    TempFolder home;
    const fs::path pictures = fs::path(home.Path()) / "Pictures";
    fs::create_directories(pictures);
    std::ofstream(fs::path(home.Path()) / "outside.txt") << "untouched";
    // The existing Bob.jpg and Bob 1.jpg make the next Bob snapshot Bob 2.jpg.
    std::ofstream(pictures / "Bob.jpg") << "older Bob";
    std::ofstream(pictures / "Bob 1.jpg") << "older Bob 1";
    // Planted links: to a file outside, and to a name an attacker wants created.
    fs::create_symlink("../outside.txt", pictures / "Eve.jpg");
    fs::create_symlink("../created-by-link", pictures / "Mal.jpg");
    const std::unique_ptr<CGWorld> picture = Picture(64, 48);

    const struct {
        std::string participant;
        std::string file;
    } cases[] = {
        {"Bob", "Bob 2.jpg"},       {"Eve", "Eve 1.jpg"},        {"Mal", "Mal 1.jpg"},
        {"../../x", "___.._x.jpg"}, {"a/b", "a_b.jpg"},          {"..", "__.jpg"},
        {".hidden", "_hidden.jpg"}, {"c\x01\x1B\n", "c___.jpg"}, {std::string(255, 'n'), ""},
    };
    // This tree, taken before any snapshot, is the reference that every later check compares with.
    const std::map<std::string, std::string> before = Tree(home.Path());
    std::vector<std::string> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.participant.substr(0, 20));
        const snapshot_result_t result = TakeSnapshot(pictures.string(), c.participant, *picture);
        ASSERT_TRUE(result.error.empty()) << result.error;
        const fs::path written(result.path);
        EXPECT_EQ(written.parent_path(), pictures);
        if (!c.file.empty()) {
            EXPECT_EQ(written.filename().string(), c.file);
        }
        EXPECT_TRUE(IsPlainFileName(written.filename().string()));
        // symlink_status does not follow links, so this check fails if the new name is itself a
        // link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
        EXPECT_EQ(DjpegSize(result.path), std::make_pair(64, 48));
        made.push_back(fs::relative(written, home.Path()).string());
        // Finding the name in the earlier tree would mean an existing entry was reused instead of
        // a new file being made.
        EXPECT_EQ(before.count(made.back()), 0u);
    }
    // Only the new files came; what was there, and what the links point at, is as it was.
    std::map<std::string, std::string> after = Tree(home.Path());
    // Once the new files are removed, the tree must equal the old one, including the files the
    // links point at and the old Bob files.
    for (const std::string& file : made)
        after.erase(file);
    EXPECT_EQ(after, before);
    // The dangling link's target must not have been created by writing through it.
    EXPECT_FALSE(fs::exists(fs::path(home.Path()) / "created-by-link"));
}

TEST(Snapshot, RefusedWithoutAPictureOrAFolder) {
    TempFolder home;
    CGWorld empty;
    EXPECT_FALSE(TakeSnapshot(home.Path(), "Bob", empty).error.empty());
    // home.File("missing") names a folder that does not exist. Both refusals must leave the home
    // folder empty.
    EXPECT_FALSE(TakeSnapshot(home.File("missing"), "Bob", *Picture(8, 8)).error.empty());
    EXPECT_TRUE(fs::is_empty(home.Path()));
}

TEST(Snapshot, AFailedWriteLeavesNoFile) {
    TempFolder home;
    // The file system refuses anything past 100 bytes: the JPEG cannot be written whole.
    struct sigaction ignore = {}, previous = {};
    // SIGXFSZ is ignored so that writing past the file size limit fails with an error instead of
    // ending the test process.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit = {}, saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    limit = saved;
    // Only the soft limit is lowered, so it can be raised back to the saved value; 100 bytes is
    // far below the size of a 320 by 240 JPEG.
    limit.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const snapshot_result_t result = TakeSnapshot(home.Path(), "Bob", *Picture(320, 240));
    // The limit and the handler are restored before the checks, so the rest of the run writes
    // normally whatever the result.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(result.path.empty());
    EXPECT_FALSE(result.error.empty());
    // An empty folder shows that the partly written file was removed.
    EXPECT_TRUE(fs::is_empty(home.Path()));
}
