/*
 * Tests CCommander's chain of responsibility using TestCommander, which handles only the command
 * numbers in its own set and hands every other command or status query to the base class, which
 * carries it to the super commander. Chains are built bottom-up by passing each commander its
 * super in the constructor. The tests check which link handles each command, that destroying a
 * middle link hands its subcommanders to its super, that a loop is refused, and how a menu and
 * item pack into a negative synthetic command.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "framework/CCommander.h"

namespace {

// Obeys the commands in its set, records every command it handled, and reports them enabled.
class TestCommander : public CCommander {
public:
    TestCommander(std::string name, std::set<CommandT> known, CCommander* super)
        : CCommander(super), fName(std::move(name)), fKnown(std::move(known)) {}

    // Records the command and parameter only when this link handles it; otherwise the base class
    // carries it upward, and the result is false when no link knows it.
    bool ObeyCommand(CommandT command, void* parameter) override {
        if (!fKnown.count(command))
            return CCommander::ObeyCommand(command, parameter);
        fObeyed.push_back(command);
        fLastParameter = parameter;
        return true;
    }
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override {
        if (!fKnown.count(command)) {
            CCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
            return;
        }
        // A handled command is reported enabled under this commander's name, so the test can tell
        // which link answered; usesMark and mark are left as given.
        enabled = true;
        name = fName;
    }

    std::string fName;
    std::set<CommandT> fKnown;
    std::vector<CommandT> fObeyed;
    void* fLastParameter = nullptr;
};

TEST(Commander, CommandsFallThroughFromPaneToWindowToApplication) {
    TestCommander application("application", {1, 10, 27}, nullptr);
    TestCommander window("window", {10, 1025}, &application);
    TestCommander pane("pane", {500}, &window);

    struct Case {
        CommandT command;
        const char* handler;  // null: nobody
    };
    const Case cases[] = {
        {500, "pane"}, {1025, "window"}, {10, "window"}, {27, "application"}, {4242, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        for (TestCommander* each : {&application, &window, &pane})
            each->fObeyed.clear();
        // A length-prefixed string whose address is checked against the parameter the handler
        // received.
        unsigned char name[] =
            "\x04"
            "Fred";
        const bool handled = pane.ObeyCommand(c.command, name);
        EXPECT_EQ(handled, c.handler != nullptr);

        for (TestCommander* each : {&application, &window, &pane}) {
            const bool shouldHave = c.handler && each->fName == c.handler;
            EXPECT_EQ(each->fObeyed.size(), shouldHave ? 1u : 0u) << each->fName;
            if (shouldHave) {
                EXPECT_EQ(each->fLastParameter, name);  // the parameter travels unchanged
            }
        }

        // enabled starts true, so the 4242 case shows the chain turning it false rather than
        // leaving it as it was.
        bool enabled = true, usesMark = false;
        uint16_t mark = kNoMark;
        std::string text;
        pane.FindCommandStatus(c.command, enabled, usesMark, mark, text);
        EXPECT_EQ(enabled, c.handler != nullptr);
        EXPECT_EQ(text, c.handler ? c.handler : "");
    }
}

TEST(Commander, ADestroyedCommanderHandsItsSubcommandersUpward) {
    TestCommander application("application", {10}, nullptr);
    auto* window = new TestCommander("window", {}, &application);
    TestCommander pane("pane", {}, window);
    // Deleting the middle link moves pane up to application: pane's super changes, and pane
    // becomes application's only subcommander.
    delete window;
    EXPECT_EQ(pane.GetSuperCommander(), &application);
    EXPECT_TRUE(pane.ObeyCommand(10, nullptr));
    EXPECT_EQ(application.GetSubCommanders(), std::vector<CCommander*>{&pane});
}

TEST(Commander, AChainThatWouldLoopIsRefused) {
    TestCommander top("top", {}, nullptr);
    TestCommander middle("middle", {}, &top);
    TestCommander bottom("bottom", {}, &middle);
    // Giving top its own bottom as super would close a loop; the call is refused and top ends with
    // no super commander.
    top.SetSuperCommander(&bottom);
    EXPECT_EQ(top.GetSuperCommander(), nullptr);
    EXPECT_FALSE(bottom.ObeyCommand(99, nullptr));  // would spin forever with a loop
}

TEST(Commander, SyntheticCommandsCarryMenuAndItem) {
    struct Good {
        ResIDT menu;
        int16_t item;
    };
    for (const Good& g : {Good{133, 1}, Good{134, 7}, Good{1, 1}, Good{32767, 32767}}) {
        const CommandT command = CCommander::SyntheticCommand(g.menu, g.item);
        // Synthetic commands are negative, which keeps them apart from ordinary commands of 0 and
        // above.
        EXPECT_LT(command, 0);
        ResIDT menu = 0;
        int16_t item = 0;
        ASSERT_TRUE(CCommander::IsSyntheticCommand(command, menu, item)) << command;
        EXPECT_EQ(menu, g.menu);
        EXPECT_EQ(item, g.item);
    }
    // Ordinary commands, and negative values no menu could produce.
    for (CommandT command : {0, 1, 10, 11002, INT_MAX, -1, -65536, INT_MIN, -(133 << 16)}) {
        ResIDT menu = 0;
        int16_t item = 0;
        EXPECT_FALSE(CCommander::IsSyntheticCommand(command, menu, item)) << command;
    }
    // A zero menu or a zero item gives 0, an ordinary command, instead of a synthetic one.
    EXPECT_EQ(CCommander::SyntheticCommand(0, 3), 0);
    EXPECT_EQ(CCommander::SyntheticCommand(133, 0), 0);
}

}  // namespace
