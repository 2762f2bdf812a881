#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "chat/spelling/CSpellModule.h"

// The module built with the program, loaded directly; tests skip when the machine has no
// American English dictionary for it.
class SpellModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = getenv("ZORVI_SPELL_MODULE");
        ASSERT_TRUE(path) << "ZORVI_SPELL_MODULE names the module under test";
        int status = fModule.Load(path);
        if (status == CSpellModule::kNoChecker)
            GTEST_SKIP() << "no en_US dictionary for Enchant (Debian package hunspell-en-us)";
        ASSERT_EQ(status, CSpellModule::kReady) << path;
    }

    CSpellModule fModule;
};
