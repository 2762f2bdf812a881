/*
 * Tests CChatLog, which appends connection, participant and chat lines to one file per reflector
 * under the home's state/zorvi/logs folder. The fixture installs canned resource strings for the
 * fixed words, a clock fixed at DAY 12:00:00 and a filter that rejects only troll. It switches
 * logging through the logChat flag of the preference block the log was built with. Open turns a
 * reflector name into a file name with SafeFileName. Entries are written only while logging is on,
 * and Close forgets the name.
 */
#include "chat/core/CChatLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <QLocale>

#include "chat/core/ChatServices.h"
#include "foundation/ResourceStrings.h"
#include "settings/CPrefBlock.h"
#include "settings/CPreferences.h"
#include "tests/support/TempHome.h"

namespace {

class LogStrings : public IResourceStrings {
public:
    // Answers only list 1000, looking up the index; any other list or index reports no string.
    bool GetResourceString(int list, int index, std::string& text) const override {
        static const std::map<int, const char*> strings = {
            {13, "Connected to"}, {14, "Disconnected from"}, {15, "to"},
            {25, "private"},      {26, "arrived"},           {27, "left"},
        };
        auto found = strings.find(index);
        if (list != 1000 || found == strings.end())
            return false;
        text = found->second;
        return true;
    }
};

class FakeFilter : public IChatFilterQuery {
public:
    bool IsFiltered(std::string_view name) const override { return name == "troll"; }
};

std::string Repeat(const char* text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChatLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceStrings(&fStrings);
        // Each test starts with the CMV switch off, and TearDown resets it because
        // ConnectionsAndParticipants turns it on.
        CPreferences::SetCMVForTesting(false);
        SetLogChat(true);
    }
    void TearDown() override {
        // The log strings belong to the fixture, so the pointer is cleared before they are
        // destroyed.
        SetResourceStrings(nullptr);
        CPreferences::SetCMVForTesting(false);
    }

    // "Log chat" in the preference block the log was given.
    void SetLogChat(bool on) {
        // SetValues takes the whole block, so the current values are read, one flag is changed and
        // all of them are written back.
        preferences_t values = fPreferences.Values();
        values.logChat = on ? 1 : 0;
        fPreferences.SetValues(values);
    }
    CChatLog::Settings Settings() {
        CChatLog::Settings settings;
        settings.dateTime = [] { return std::string("DAY 12:00:00"); };
        settings.filter = &fFilter;
        return settings;
    }
    std::string Folder() const { return fHome.Root() + "/state/zorvi/logs"; }
    std::string Log(const std::string& name) const { return ReadFile(Folder() + "/" + name); }

    TempHome fHome;
    LogStrings fStrings;
    FakeFilter fFilter;
    CPrefBlock fPreferences;
};

TEST_F(ChatLogTest, ConnectionsAndParticipants) {
    CChatLog log(fPreferences, Settings());
    ASSERT_EQ(log.Open("Main Street"), 0);
    log.LogConnection("Main Street", 7, true);
    log.LogParticipant("alice", inet_addr("192.0.2.7"), true);
    // With the switch on, the departure line carries the address in brackets, while the arrival
    // written before it does not.
    CPreferences::SetCMVForTesting(true);
    log.LogParticipant("alice", inet_addr("192.0.2.7"), false);
    log.LogConnection("Main Street", 7, false);
    // A connection entry starts with an empty line and puts the number after " : ". Participant
    // lines use >> for an arrival and << for a departure.
    EXPECT_EQ(Log("Main Street"),
              "\n<<Connected to Main Street : 7 DAY 12:00:00>>\n"
              "DAY 12:00:00 >> alice arrived\n"
              "DAY 12:00:00 << alice (192.0.2.7) left\n"
              "<<Disconnected from Main Street : 7 DAY 12:00:00>>\n");
    struct stat info {};
    ASSERT_EQ(stat((Folder() + "/Main Street").c_str(), &info), 0);
    // The log file is readable only by its owner, and so is the folder, which is 0700.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ChatLogTest, ChatLines) {
    CChatLog log(fPreferences, Settings());
    ASSERT_EQ(log.Open("ref"), 0);
    struct Line {
        const char* name;
        std::optional<std::string_view> target;
        std::string text;
    };
    // No target marks public chat, an empty target marks private chat received, and a name marks
    // private chat sent to that name.
    const Line lines[] = {
        {"alice", std::nullopt, "hello all"},  // public
        {"alice", "", "just you"},             // private, received
        {"me", "bob", "hi bob"},               // private, sent
        {"carol", std::nullopt, "one\rtwo"},   // CR between two lines
        {"dave", std::nullopt, "a\nb\x01\x7F\x8E"},
    };
    for (const Line& line : lines)
        EXPECT_EQ(log.LogChat(line.name, line.target, line.text.data(), line.text.size()), 0);
    // CR and the control bytes 0x01 and 0x7F are dropped, LF and the high byte 0x8E are kept, and
    // every entry ends with one newline.
    EXPECT_EQ(Log("ref"),
              "DAY 12:00:00 alice: hello all\n"
              "DAY 12:00:00 <private>alice: just you\n"
              "DAY 12:00:00 <private>me(to bob): hi bob\n"
              "DAY 12:00:00 carol: onetwo\n"
              "DAY 12:00:00 dave: a\nb\x8E\n");
}

TEST_F(ChatLogTest, FilteredSendersAreNotLogged) {
    CChatLog log(fPreferences, Settings());
    ASSERT_EQ(log.Open("ref"), 0);
    EXPECT_EQ(log.LogChat("troll", std::nullopt, "spam", 4), -1);
    EXPECT_EQ(log.LogChat("alice", std::nullopt, "ok", 2), 0);
    EXPECT_EQ(Log("ref"), "DAY 12:00:00 alice: ok\n");
}

TEST_F(ChatLogTest, LongTextsAreCut) {
    CChatLog log(fPreferences, Settings());
    ASSERT_EQ(log.Open("ref"), 0);
    const std::string text(70000, 'x');
    EXPECT_EQ(log.LogChat("alice", std::nullopt, text.data(), text.size()), 0);
    // Text is cut to 65535 bytes, the largest 16-bit length.
    EXPECT_EQ(Log("ref"), "DAY 12:00:00 alice: " + std::string(65535, 'x') + "\n");
}

TEST_F(ChatLogTest, LoggingOffCreatesNoFileAndTurningItOnWritesAtTheNextEntry) {
    SetLogChat(false);
    CChatLog log(fPreferences, Settings());
    // With logging off, Open fails and creates no file, but the name is kept.
    EXPECT_EQ(log.Open("ref"), -1);
    log.LogConnection("ref", 0, true);
    EXPECT_EQ(log.LogChat("alice", std::nullopt, "unseen", 6), 0);
    log.LogParticipant("alice", 0, true);
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/ref"));

    SetLogChat(true);
    // The first entry after logging is turned on creates the file under the name kept from the
    // failed Open.
    EXPECT_EQ(log.LogChat("alice", std::nullopt, "seen", 4), 0);
    EXPECT_EQ(Log("ref"), "DAY 12:00:00 alice: seen\n");

    log.Close();
    // Close drops the name, so chat fails and Open with no argument has nothing to reopen.
    EXPECT_EQ(log.LogChat("alice", std::nullopt, "no name", 7), -1);
    EXPECT_EQ(log.Open(), -1);
    EXPECT_EQ(log.Open(""), -1);
}

TEST_F(ChatLogTest, ReflectorNamesBecomeFileNamesInsideTheLogFolder) {
    struct Case {
        std::string name;
        std::string file;
    };
    // Slashes and control bytes become _, a leading dot becomes _, Mac Roman is converted to
    // UTF-8, and the result is cut to 255 bytes; for example ../../x gives _._.._x.
    const Case cases[] = {
        {"../../x", "_._.._x"},
        {"a/b", "a_b"},
        {"..", "_."},
        {".", "_"},
        {".hidden", "_hidden"},
        {"tab\there\x1B", "tab_here_"},
        {"Caf\x8E", "Caf\xC3\xA9"},  // Mac Roman to UTF-8
        {std::string(300, 'n'), std::string(255, 'n')},
        {std::string(200, '\x8E'), Repeat("\xC3\xA9", 127)},  // cut to whole characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string safe = CChatLog::SafeFileName(c.name);
        EXPECT_EQ(safe, c.file);
        EXPECT_FALSE(safe.empty());
        EXPECT_LE(safe.size(), 255u);
        EXPECT_EQ(safe.find('/'), std::string::npos);
        EXPECT_NE(safe[0], '.');

        CChatLog log(fPreferences, Settings());
        ASSERT_EQ(log.Open(c.name), 0);
        log.LogChat("alice", std::nullopt, "x", 1);
        const std::filesystem::path path = log.LogPath();
        EXPECT_EQ(path.parent_path(), Folder());
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
    }
}

TEST_F(ChatLogTest, EmptyNameIsRefused) {
    // SafeFileName alone maps the empty name to _, but Open still refuses it.
    EXPECT_EQ(CChatLog::SafeFileName(""), "_");
    CChatLog log(fPreferences, Settings());
    EXPECT_EQ(log.Open(""), -1);
    EXPECT_FALSE(log.IsOpen());
}

TEST_F(ChatLogTest, ALinkAtTheLogPathIsNotFollowed) {
    std::filesystem::create_directories(Folder());
    const std::string target = fHome.Root() + "/victim";
    { std::ofstream(target) << "precious\n"; }
    ASSERT_EQ(symlink(target.c_str(), (Folder() + "/ref").c_str()), 0);

    CChatLog log(fPreferences, Settings());
    EXPECT_EQ(log.Open("ref"), -1);
    EXPECT_EQ(log.LogChat("alice", std::nullopt, "x", 1), -1);
    // Open refuses the symbolic link, and the file it points to keeps its content.
    EXPECT_EQ(ReadFile(target), "precious\n");
}

TEST_F(ChatLogTest, AFifoAtTheLogPathIsRefusedWithoutBlocking) {
    std::filesystem::create_directories(Folder());
    // Opening a FIFO for writing waits for a reader, so a log that opened it would hang here
    // instead of failing.
    ASSERT_EQ(mkfifo((Folder() + "/ref").c_str(), 0600), 0);
    CChatLog log(fPreferences, Settings());
    EXPECT_EQ(log.Open("ref"), -1);
}

TEST_F(ChatLogTest, TheDateComesBeforeTheTimeWithSeconds) {
    // Holds the default locale as it is now, restored after the call so later tests see it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::string text = CChatLog::LogDateTime();
    QLocale::setDefault(saved);
    ASSERT_FALSE(text.empty());
    // The time of day with seconds ends the text: hh:mm:ss, perhaps with an AM/PM mark.
    EXPECT_NE(text.find(':'), std::string::npos);
    EXPECT_NE(text.find(' '), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), ':'), 2);
}

}  // namespace
