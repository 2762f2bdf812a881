/*
 * Tests where each AppFolder lives: under the matching XDG variable when it holds an absolute
 * path, otherwise under the defaults in HOME. Folders are made with mode 0700 only when asked,
 * CPathFinder appends its name to a folder, and a folder that cannot be made gives an empty path
 * or null. Each test gets its own temporary HOME with the XDG variables cleared.
 */
#include "foundation/AppPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX part; TearDown removes the whole tree.
        char pattern[] = "/tmp/zorvi-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        setenv("HOME", (fRoot + "/home").c_str(), 1);
        // Clearing these makes the HOME defaults apply unless a test sets one.
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            unsetenv(name);
    }
    void TearDown() override { std::system(("rm -rf '" + fRoot + "'").c_str()); }

    // Gives a directory's permission bits, or 0 when the path is missing or not a directory, so a
    // single check covers both absence and privacy.
    static unsigned Mode(const std::string& path) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return 0;
        return info.st_mode & 0777;
    }
    std::string fRoot;
};

TEST_F(AppPathsTest, FoldersFollowTheXdgVariablesAndAreCreatedPrivate) {
    setenv("XDG_CONFIG_HOME", (fRoot + "/cfg").c_str(), 1);
    setenv("XDG_STATE_HOME", (fRoot + "/state").c_str(), 1);
    // A relative value is ignored, so kCache falls back to .cache under HOME.
    setenv("XDG_CACHE_HOME", "relative/is/ignored", 1);
    struct {
        AppFolder folder;
        std::string expected;
    } cases[] = {
        {AppFolder::kConfig, fRoot + "/cfg/zorvi"},
        {AppFolder::kState, fRoot + "/state/zorvi"},
        {AppFolder::kLogs, fRoot + "/state/zorvi/logs"},
        {AppFolder::kCache, fRoot + "/home/.cache/zorvi"},
        {AppFolder::kData, fRoot + "/home/.local/share/zorvi"},
        {AppFolder::kEmoticons, fRoot + "/home/.local/share/zorvi/Emoticons"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.expected);
        EXPECT_EQ(AppFolderPath(item.folder, false), item.expected);
        EXPECT_EQ(Mode(item.expected), 0u);  // not created when not asked
        // The call with no second argument creates the folder.
        EXPECT_EQ(AppFolderPath(item.folder), item.expected);
        EXPECT_EQ(Mode(item.expected), 0700u);
    }
}

TEST_F(AppPathsTest, PathFinderAppendsAndCreatesItsName) {
    CPathFinder finder("Extra", AppFolder::kConfig, true);
    ASSERT_NE(finder.Path(), nullptr);
    EXPECT_EQ(std::string(finder.Path()), fRoot + "/home/.config/zorvi/Extra");
    EXPECT_EQ(Mode(finder.Path()), 0700u);
}

TEST_F(AppPathsTest, UnusableFolderGivesNothing) {
    // Nothing can be created under /proc, so the path is empty and CPathFinder has no Path.
    setenv("XDG_CONFIG_HOME", "/proc/zorvi-cannot-create", 1);
    EXPECT_EQ(AppFolderPath(AppFolder::kConfig), "");
    CPathFinder finder(nullptr, AppFolder::kConfig, true);
    EXPECT_EQ(finder.Path(), nullptr);
}

}  // namespace
