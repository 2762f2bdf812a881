// Without the module (ZORVI_SPELL_MODULE names nothing) every call fails quietly.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "../../support/TempFolder.h"

#include "chat/spelling/CSpellModule.h"
#include "chat/spelling/CSpellService.h"
#include "chat/spelling/SpellCheck.h"

namespace {

// ZORVI_SPELL_MODULE names a file that does not exist, which the first assertion confirms.
// InitSpellCheck is called twice to show that a failed load is still reported as -1 on the next
// call. The free wrappers and CSpellService must return -1 or an empty list even for empty text.
TEST(SpellMissing, EveryCallFails) {
    ASSERT_EQ(SpellModulePath(), "/nonexistent/zorvi-spellcheck.so");
    EXPECT_EQ(InitSpellCheck(), -1);
    EXPECT_EQ(InitSpellCheck(), -1);
    std::size_t offset = 0;
    std::size_t length = 0;
    EXPECT_EQ(SpellCheckString("helo wrold", &offset, &length), -1);
    EXPECT_EQ(SpellCheckString("", &offset, &length), -1);
    EXPECT_TRUE(SpellGuesses("wrold").empty());
    EXPECT_EQ(SpellIgnore("wrold"), -1);
    CSpellService service;
    EXPECT_EQ(service.Check("helo", &offset, &length), -1);
    EXPECT_TRUE(service.Guesses("helo").empty());
    EXPECT_EQ(service.Ignore("helo"), -1);
}

// Each path is expected to give kMissing: an empty path, a bare file name, a file that does not
// exist, an ordinary text file and a directory. Check on a module that never loaded must return -1
// rather than report a word.
TEST(SpellMissing, FilesThatAreNoSpellingModule) {
    const char* notModules[] = {"", "zorvi-spellcheck.so", "/nonexistent/x.so", "/etc/hostname",
                                "/tmp"};
    for (const char* path : notModules) {
        CSpellModule module;
        EXPECT_EQ(module.Load(path), CSpellModule::kMissing) << path;
        std::size_t offset = 0;
        std::size_t length = 0;
        EXPECT_EQ(module.Check("helo", &offset, &length), -1) << path;
    }
}

// ZORVI_SPELL_LANGUAGE is set only around Load, so the library loads but has no checker for that
// language. The variable is unset straight after, so later tests in the process do not inherit it.
// A module left in this state must refuse all three calls.
TEST(SpellMissing, ModuleWithoutDictionary) {
    const char* path = getenv("ZORVI_TEST_SPELL_MODULE");
    ASSERT_TRUE(path);
    setenv("ZORVI_SPELL_LANGUAGE", "xx_NOWHERE", 1);
    CSpellModule module;
    EXPECT_EQ(module.Load(path), CSpellModule::kNoChecker);
    unsetenv("ZORVI_SPELL_LANGUAGE");
    EXPECT_FALSE(module.IsReady());
    std::size_t offset = 0;
    std::size_t length = 0;
    EXPECT_EQ(module.Check("helo", &offset, &length), -1);
    EXPECT_TRUE(module.Guesses("helo").empty());
    EXPECT_EQ(module.Ignore("helo"), -1);
}

// The override is saved first because it is unset partway through. Without it the path is
// Helpers/zorvi-spellcheck.so under ZORVI_BUNDLE_DIR. Once the override is restored it wins again,
// even though the bundle variable is still set.
TEST(SpellPath, AmongTheHelpersUnlessOverridden) {
    TempFolder bundle;
    ASSERT_EQ(mkdir(bundle.File("Helpers").c_str(), 0700), 0);
    std::string overridePath = getenv("ZORVI_SPELL_MODULE");
    setenv("ZORVI_BUNDLE_DIR", bundle.Path().c_str(), 1);
    unsetenv("ZORVI_SPELL_MODULE");
    EXPECT_EQ(SpellModulePath(), bundle.File("Helpers/zorvi-spellcheck.so"));
    setenv("ZORVI_SPELL_MODULE", overridePath.c_str(), 1);
    EXPECT_EQ(SpellModulePath(), overridePath);
    unsetenv("ZORVI_BUNDLE_DIR");
}

}  // namespace
