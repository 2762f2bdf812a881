/*
 * Checks the deny list kept in the legacy settings store: the byte layout of its name and address
 * keys, lookups by exact name and by IPv4 address, persistence across a reopen, replacing the name
 * keys through an editor callback, and doing nothing when the settings file could not be opened.
 * Each test gets a new ChatStores from the fixture. A CDenyList reads and writes through the store
 * it is handed, so a key saved straight into that store is seen by the list at once.
 */
#include "chat/core/CDenyList.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

#include "ChatStores.h"

namespace {

// Turns stored names into strings so a whole list can be compared with one EXPECT_EQ.
std::vector<std::string> Texts(const std::vector<user_name_t>& names) {
    std::vector<std::string> texts;
    for (const user_name_t& name : names)
        texts.emplace_back(UserNameText(name));
    return texts;
}

class DenyListTest : public ::testing::Test {
protected:
    ChatStores fStores;
};

TEST_F(DenyListTest, KeysAreCodeInMachineOrderThenTheRecord) {
    const std::vector<uint8_t> name = CDenyList::NameKey("mallory");
    // A name key is 36 bytes: the four-byte code, a length byte, then the name padded with zeros;
    // for "mallory" that is 4 + 1 + 7 characters + 24 zero bytes.
    ASSERT_EQ(name.size(), 36u);
    uint32_t code;
    // memcpy reads the code as a native integer, so the comparison with FourCC holds only if the
    // key stores the code in the machine's own byte order.
    std::memcpy(&code, name.data(), 4);
    EXPECT_EQ(code, FourCC("DNAM"));
    EXPECT_EQ(name[4], 7);
    EXPECT_EQ(std::string(name.begin() + 5, name.begin() + 12), "mallory");
    EXPECT_TRUE(std::all_of(name.begin() + 12, name.end(), [](uint8_t b) { return b == 0; }));

    // inet_addr returns the address in network order, so its bytes in memory read 192, 0, 2, 7,
    // and the key must copy them in that order after the code.
    const uint32_t address = inet_addr("192.0.2.7");
    const std::vector<uint8_t> byAddress = CDenyList::AddressKey(address);
    ASSERT_EQ(byAddress.size(), 36u);
    std::memcpy(&code, byAddress.data(), 4);
    EXPECT_EQ(code, FourCC("DADR"));
    EXPECT_EQ(std::vector<uint8_t>(byAddress.begin() + 4, byAddress.begin() + 8),
              (std::vector<uint8_t>{192, 0, 2, 7}));
    EXPECT_TRUE(
        std::all_of(byAddress.begin() + 8, byAddress.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(DenyListTest, DeniedNamesAndAddresses) {
    CDenyList list(fStores.Legacy());
    EXPECT_FALSE(list.Denied("mallory"));
    list.Deny("mallory");
    EXPECT_TRUE(list.Denied("mallory"));
    // Lookups are exact: a different case or a prefix of a denied name is not denied.
    EXPECT_FALSE(list.Denied("Mallory"));
    EXPECT_FALSE(list.Denied("mallor"));

    const uint32_t address = inet_addr("192.0.2.7");
    EXPECT_FALSE(list.Denied(address));
    // The program writes no address keys itself; one written by an older version counts.
    const std::vector<uint8_t> key = CDenyList::AddressKey(address);
    ASSERT_EQ(fStores.Legacy().SaveKey(key.data(), key.size()), 0);
    EXPECT_TRUE(list.Denied(address));
    EXPECT_FALSE(list.Denied(inet_addr("192.0.2.8")));

    // A new list built after the stores are reopened still finds mallory, so Deny wrote the key
    // into the store rather than only remembering it.
    fStores.Reopen();
    CDenyList again(fStores.Legacy());
    EXPECT_TRUE(again.Denied("mallory"));
}

TEST_F(DenyListTest, EditNamesReplacesEveryNameKeyOnOK) {
    CDenyList list(fStores.Legacy());
    list.Deny("eve");
    list.Deny("mallory");
    const std::vector<uint8_t> address = CDenyList::AddressKey(inet_addr("192.0.2.7"));
    fStores.Legacy().SaveKey(address.data(), address.size());

    std::vector<std::string> shown;
    list.SetEditor([&](std::vector<user_name_t>* names) {
        shown = Texts(*names);
        *names = {MakeUserName("trudy")};
        return false;
    });
    // The editor saw eve then mallory and returned false, so EditNames returns false and the store
    // keeps both names even though the callback replaced the vector.
    EXPECT_FALSE(list.EditNames());
    EXPECT_EQ(shown, (std::vector<std::string>{"eve", "mallory"}));
    EXPECT_TRUE(list.Denied("eve"));

    list.SetEditor([](std::vector<user_name_t>* names) {
        *names = {MakeUserName("trudy"), MakeUserName("mallory")};
        return true;
    });
    // On true every name key is dropped and the edited names are written: eve goes, and mallory
    // and trudy are denied.
    EXPECT_TRUE(list.EditNames());
    EXPECT_FALSE(list.Denied("eve"));
    EXPECT_TRUE(list.Denied("mallory"));
    EXPECT_TRUE(list.Denied("trudy"));
    EXPECT_TRUE(list.Denied(inet_addr("192.0.2.7")));  // address keys are left alone
}

TEST_F(DenyListTest, WithoutASettingsFileNothingIsDenied) {
    // The path runs through folders that don't exist, so the preferences can't open.
    CPreferences missing(fStores.Home().Root() + "/no/such/folder/Settings");
    ASSERT_FALSE(missing.IsOpen());
    CDenyList list(missing);
    // With no open store Deny has no effect, and every lookup answers false.
    list.Deny("mallory");
    EXPECT_FALSE(list.Denied("mallory"));
    EXPECT_FALSE(list.Denied(inet_addr("192.0.2.7")));
    EXPECT_TRUE(list.DeniedNames().empty());
}

}  // namespace
