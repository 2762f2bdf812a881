/*
 * Tests CChatFilter, the list of user names whose chat is filtered, against the two settings
 * stores that ChatStores keeps in a private home. Changes reach the property list and the legacy
 * preferences file as the same serialised block. A new filter built after Reopen reads them back
 * as a program restart would. The property list is read first, and the legacy record only when the
 * key is missing. Stored blocks are cut to whole records on load.
 */
#include "chat/core/CChatFilter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ChatStores.h"

namespace {

// Four-character code under which the legacy preferences file keeps the same block.
constexpr uint32_t kFilterItem = PrefCode("FILT");

// The filter's names in its own order, as text, so that lists compare as strings.
std::vector<std::string> Texts(const CChatFilter& filter) {
    std::vector<std::string> texts;
    for (const user_name_t& name : filter.Names())
        texts.emplace_back(UserNameText(name));
    return texts;
}

std::vector<uint8_t> Block(std::initializer_list<std::string_view> names) {
    std::vector<user_name_t> records;
    for (std::string_view name : names)
        records.push_back(MakeUserName(name));
    return SerialiseUserNames(records);
}

class ChatFilterTest : public ::testing::Test {
protected:
    ChatStores fStores;
};

TEST_F(ChatFilterTest, AddTwiceKeepsOneAndToggleTwiceRestores) {
    CChatFilter filter(fStores.Store(), fStores.Legacy());
    filter.Add("alice");
    // A second Add of a name already present leaves a single entry, and insertion order is kept.
    filter.Add("alice");
    filter.Add("bob");
    EXPECT_EQ(Texts(filter), (std::vector<std::string>{"alice", "bob"}));

    filter.ToggleFilter("carol");
    EXPECT_TRUE(filter.IsFiltered("carol"));
    // ToggleFilter adds an absent name and removes a present one, so two calls end where they
    // began.
    filter.ToggleFilter("carol");
    EXPECT_FALSE(filter.IsFiltered("carol"));
    EXPECT_EQ(Texts(filter), (std::vector<std::string>{"alice", "bob"}));
}

TEST_F(ChatFilterTest, SavedInBothStoresAndLoadedAtTheNextStart) {
    {
        CChatFilter filter(fStores.Store(), fStores.Legacy());
        filter.Add("alice");
        filter.Add("bob");
    }
    std::vector<uint8_t> stored, legacy;
    ASSERT_EQ(fStores.Store().Read(CChatFilter::kSettingsKey, &stored), 0);
    ASSERT_EQ(fStores.Legacy().GetHandle(kFilterItem, &legacy), 0);
    EXPECT_EQ(stored, Block({"alice", "bob"}));
    EXPECT_EQ(legacy, stored);

    fStores.Reopen();
    CChatFilter again(fStores.Store(), fStores.Legacy());
    EXPECT_EQ(Texts(again), (std::vector<std::string>{"alice", "bob"}));
}

TEST_F(ChatFilterTest, RemovingTheLastNameDeletesBothStoredCopies) {
    {
        CChatFilter filter(fStores.Store(), fStores.Legacy());
        filter.Add("alice");
        filter.ToggleFilter("alice");
        EXPECT_TRUE(filter.Names().empty());
    }
    std::vector<uint8_t> block;
    // A non-zero result means the key is absent: an empty list deletes the stored copies rather
    // than writing an empty block.
    EXPECT_NE(fStores.Store().Read(CChatFilter::kSettingsKey, &block), 0);
    EXPECT_NE(fStores.Legacy().GetHandle(kFilterItem, &block), 0);

    fStores.Reopen();
    CChatFilter again(fStores.Store(), fStores.Legacy());
    EXPECT_TRUE(again.Names().empty());
}

TEST_F(ChatFilterTest, LegacyRecordServesWhenThePropertyListHasNoKey) {
    ASSERT_EQ(fStores.Legacy().SaveHandle(kFilterItem, Block({"old", "friend"})), 0);
    CChatFilter filter(fStores.Store(), fStores.Legacy());
    EXPECT_EQ(Texts(filter), (std::vector<std::string>{"old", "friend"}));

    // The property list wins once it has the key.
    ASSERT_EQ(fStores.Store().Write(CChatFilter::kSettingsKey, Block({"new"})), 0);
    // Load reads the stores again, and with the key now in the property list the legacy record is
    // ignored.
    filter.Load();
    EXPECT_EQ(Texts(filter), (std::vector<std::string>{"new"}));
}

TEST_F(ChatFilterTest, NamesCompareWithCaseAndAccents) {
    CChatFilter filter(fStores.Store(), fStores.Legacy());
    filter.Add("bob");
    filter.Add("Jos\x8E");  // "José" in Mac Roman
    EXPECT_TRUE(filter.IsFiltered("bob"));
    EXPECT_FALSE(filter.IsFiltered("Bob"));
    EXPECT_TRUE(filter.IsFiltered("Jos\x8E"));
    EXPECT_FALSE(filter.IsFiltered("Jose"));
    // Matching is by exact bytes, with no case or accent folding and no prefix match.
    EXPECT_FALSE(filter.IsFiltered("bo"));

    // A length-prefixed string: the first byte, 3, takes bob, and the trailing x lies outside it.
    const unsigned char prefixed[] = {3, 'b', 'o', 'b', 'x'};
    EXPECT_TRUE(filter.IsFiltered(prefixed));
    EXPECT_FALSE(filter.IsFiltered(static_cast<const char*>(nullptr)));
    const IChatFilterQuery& query = filter;
    EXPECT_TRUE(query.IsFiltered(std::string_view("bob")));
}

TEST_F(ChatFilterTest, LongNamesAreCutTo31Bytes) {
    CChatFilter filter(fStores.Store(), fStores.Legacy());
    const std::string longName(40, 'x');
    filter.Add(longName);
    EXPECT_EQ(Texts(filter), (std::vector<std::string>{std::string(31, 'x')}));
    // Toggling with the full 40-byte name removes the stored 31-byte entry, so the query is cut
    // the same way before comparing.
    filter.ToggleFilter(longName);
    EXPECT_TRUE(filter.Names().empty());
}

TEST_F(ChatFilterTest, EditReplacesTheListOnOKOnly) {
    CChatFilter filter(fStores.Store(), fStores.Legacy());
    filter.Add("alice");
    filter.SetEditor([](std::vector<user_name_t>* names) {
        names->push_back(MakeUserName("zed"));
        // The editor works on a copy, and returning false drops its changes.
        return false;
    });
    EXPECT_FALSE(filter.Edit());
    EXPECT_EQ(Texts(filter), (std::vector<std::string>{"alice"}));

    filter.SetEditor([](std::vector<user_name_t>* names) {
        *names = {MakeUserName("zed")};
        return true;
    });
    EXPECT_TRUE(filter.Edit());
    fStores.Reopen();
    CChatFilter again(fStores.Store(), fStores.Legacy());
    EXPECT_EQ(Texts(again), (std::vector<std::string>{"zed"}));
}

// Stored blocks from elsewhere: whatever they hold, names stay within their record.
TEST_F(ChatFilterTest, DamagedStoredBlocks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        std::vector<std::string> names;
    };
    // Length byte 200 is over the 31-byte limit, so it is cut to the 31 a bytes that follow.
    std::vector<uint8_t> overlong(32, 'a');
    overlong[0] = 200;
    std::vector<uint8_t> padded = Block({"ann"});
    // Byte 10 lies in the padding after the three letters of ann.
    padded[10] = 'Z';  // junk after the text
    std::vector<uint8_t> tail = Block({"ann"});
    // Five bytes after the full record form a partial record, which the load drops.
    tail.insert(tail.end(), {5, 'b', 'r', 'u', 'c'});
    std::vector<uint8_t> zeroLength(32, 0);
    Case cases[] = {
        {"empty", {}, {}},
        {"shorter than a record", {3, 'a', 'b', 'c'}, {}},
        {"length byte over 31", overlong, {std::string(31, 'a')}},
        {"junk in the padding", padded, {"ann"}},
        {"partial record at the end", tail, {"ann"}},
        {"empty name", zeroLength, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(fStores.Store().Write(CChatFilter::kSettingsKey, c.block), 0);
        CChatFilter filter(fStores.Store(), fStores.Legacy());
        EXPECT_EQ(Texts(filter), c.names);
        for (const user_name_t& name : filter.Names()) {
            // Each record's bytes after its length must be zero, whatever padding the stored block
            // held.
            const std::size_t length = name.bytes[0];
            for (std::size_t index = length + 1; index < sizeof(name.bytes); ++index)
                EXPECT_EQ(name.bytes[index], 0);
        }
    }
}

}  // namespace
