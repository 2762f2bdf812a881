/*
 * Tests how colon-separated bundle paths such as "Contents:Helpers:name" map to files.
 * BundlePathFrom takes the executable's folder. In a build tree, Helpers and Resources sit next to
 * the executable. In an installed layout, with bin beside lib and share, they come from lib and
 * share subfolders. ZORVI_BUNDLE_DIR takes over for each subfolder it actually contains. Bad paths
 * give -1 and leave the output untouched. FindResourcePath also requires the file to exist, while
 * GetFSpFromApp resolves against the running program's folder.
 */
#include "foundation/Bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorvi-bundle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        // Unset so a value from the environment cannot redirect lookups.
        unsetenv("ZORVI_BUNDLE_DIR");
    }
    void TearDown() override {
        unsetenv("ZORVI_BUNDLE_DIR");
        std::system(("rm -rf '" + fRoot + "'").c_str());
    }
    // Creates a folder chain under the temporary root.
    void Folder(const std::string& relative) {
        std::system(("mkdir -p '" + fRoot + "/" + relative + "'").c_str());
    }
    // The output starts as "unset", so a call that fails to write it shows up in the comparison.
    std::string Path(const std::string& executableFolder, const char* relative) {
        std::string file = "unset";
        EXPECT_EQ(BundlePathFrom(executableFolder, relative, &file), 0) << relative;
        return file;
    }
    std::string fRoot;
};

TEST_F(BundleTest, BuildTreeFindsTheFoldersNextToTheExecutable) {
    Folder("build/app");
    std::string exe = fRoot + "/build/app";
    EXPECT_EQ(Path(exe, "Contents:Helpers:voxpack"), exe + "/Helpers/voxpack");
    EXPECT_EQ(Path(exe, "Contents:Resources:Flags:World:fr.png"),
              exe + "/Resources/Flags/World/fr.png");
    // A trailing colon becomes a trailing slash.
    EXPECT_EQ(Path(exe, "Contents:Resources:Flags:"), exe + "/Resources/Flags/");
}

TEST_F(BundleTest, InstalledLayoutUsesLibAndShareUnderThePrefix) {
    Folder("usr/bin");
    Folder("usr/lib/zorvi");
    Folder("usr/share/zorvi");
    std::string exe = fRoot + "/usr/bin";
    // Helpers map to lib and Resources to share, because the bin folder's parent holds both.
    EXPECT_EQ(Path(exe, "Contents:Helpers:voxunpack"), fRoot + "/usr/lib/zorvi/voxunpack");
    EXPECT_EQ(Path(exe, "Contents:Resources:credits.rtf"), fRoot + "/usr/share/zorvi/credits.rtf");
}

TEST_F(BundleTest, OverrideFolderWinsWhenItExists) {
    Folder("bundle/Helpers");
    setenv("ZORVI_BUNDLE_DIR", (fRoot + "/bundle").c_str(), 1);
    // bundle/Helpers exists, so the override is used for helpers.
    EXPECT_EQ(Path("/nowhere", "Contents:Helpers:voxpack"), fRoot + "/bundle/Helpers/voxpack");
    // Resources/ is missing there, so the usual places are taken.
    EXPECT_EQ(Path("/nowhere", "Contents:Resources:x"), "/nowhere/Resources/x");
}

TEST_F(BundleTest, RefusesPathsOutsideTheBundleFolders) {
    // Refused: a part other than Helpers or Resources, a missing "Contents" prefix, empty text,
    // "..", a slash inside a part, and ".".
    const char* cases[] = {
        "Contents:MacOS:zorvi",   "Helpers:voxpack",       "", "Contents:Helpers:..:..:etc:passwd",
        "Contents:Resources:a/b", "Contents:Resources:.:x"};
    for (const char* relative : cases) {
        std::string file = "unchanged";
        EXPECT_EQ(BundlePathFrom("/opt/x/bin", relative, &file), -1) << relative;
        EXPECT_EQ(file, "unchanged");
    }
    // A null path with a null output is refused as well.
    EXPECT_EQ(BundlePathFrom("/opt/x/bin", nullptr, nullptr), -1);
}

TEST_F(BundleTest, FindsResourcesOfTheRunningProgramOnlyWhenTheyExist) {
    Folder("bundle/Resources");
    std::ofstream(fRoot + "/bundle/Resources/credits.rtf") << "{\\rtf1}";
    setenv("ZORVI_BUNDLE_DIR", (fRoot + "/bundle").c_str(), 1);
    std::string file;
    EXPECT_EQ(FindResourcePath("credits", "rtf", &file), 0);
    EXPECT_EQ(file, fRoot + "/bundle/Resources/credits.rtf");
    // A file that is not there gives -1, so the path is checked on disk and not only built.
    EXPECT_EQ(FindResourcePath("credits", "txt", &file), -1);
    EXPECT_EQ(FindResourcePath("", "rtf", &file), -1);

    std::string helper;
    EXPECT_EQ(GetFSpFromApp("Contents:Helpers:voxpack", &helper), 0);
    // The override folder has no Helpers, so the helper path comes from ExecutableFolder().
    EXPECT_EQ(helper, ExecutableFolder() + "/Helpers/voxpack");
}

}  // namespace
