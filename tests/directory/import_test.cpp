/*
 * Tests importing reflector lists from files and from a local web server, exporting them, and the
 * import dialog's flow. Each test gets its own database folder under one shared temporary home,
 * and a CReflectList wired to a scripted FakeUI. Results are checked twice: in memory through
 * ExpectImported, and on disk through ExpectDumpAgrees, which reads the file with the Berkeley DB
 * dump tool. The suite-wide server serves the same list with LF and CR LF endings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <vector>

#include "directory/CReflectList.h"
#include "directory/CWebListFetch.h"
#include "directory/ReflectorListFetch.h"
#include "directory/ReflectorText.h"
#include "foundation/AppPaths.h"
#include "tests/directory/DirectoryTestSupport.h"

namespace {

// One list in both line endings: good lines, a short one, a blank name, an empty field.
const std::string kListLines[] = {
    "Alpha,alpha.example,7648,1,1,1,60,1,20",
    "Bravo,10.0.0.2,1,0,0,0,40,0,15",
    "Short,short.example,1,0,0,0,40,0",
    "   ,blank.example,1,0,0,0,40,0,15",
    "Gap,gap.example,,0,0,0,40,0,15",
    "Caf\x8e,h\xa5.example,65538,0,0,0,30,0,10",
    "Local Reflector,replaced.example,3,0,0,0,1,0,1",
};

// Joins every line with the given ending, including the last one.
std::string ListText(const char* ending) {
    std::string text;
    for (const std::string& line : kListLines)
        text += line + ending;
    return text;
}

const std::vector<std::string> kImportedNames = {"Alpha", "Bravo", "Caf\x8e"};

class FakeUI : public IReflectListUI {
public:
    bool ChooseFileToOpen(std::string* path) override {
        ++opens;
        if (openAnswers.empty())
            return false;
        *path = openAnswers.front();
        openAnswers.pop_front();
        // An empty queued path counts as a cancelled file choice.
        return !path->empty();
    }
    bool ChooseFileToSave(const std::string& suggestedName, std::string* path) override {
        suggested = suggestedName;
        *path = savePath;
        return !savePath.empty();
    }
    MessageT RunImportDialog(bool* overwrite, std::string* url) override {
        ++dialogRuns;
        if (buttons.empty())
            return kMessageCancel;
        const MessageT message = buttons.front();
        buttons.pop_front();
        *overwrite = overwriteBox;
        *url = typedUrl;
        return message;
    }
    void CloseImportDialog() override { ++closes; }
    int FetchWithNotice(const std::string& url, std::vector<uint8_t>* body) override {
        fetched.push_back(url);
        // Performs the real fetch, so the local server's responses decide success, and records
        // each URL.
        return FetchReflectorList(url, body);
    }
    MessageT ShowFetchError(const std::string&) override {
        ++fetchErrors;
        return errorAnswer;
    }
    void ShowExportError(const std::string& path, const std::string& reason) override {
        exportErrors.push_back(path + ": " + reason);
    }

    std::deque<std::string> openAnswers;
    std::deque<MessageT> buttons;
    bool overwriteBox = false;
    std::string typedUrl;
    std::string savePath;
    std::string suggested;
    MessageT errorAnswer = kMessageCancel;
    int opens = 0;
    int dialogRuns = 0;
    int closes = 0;
    int fetchErrors = 0;
    std::vector<std::string> fetched;
    std::vector<std::string> exportErrors;
};

class ImportTest : public ::testing::Test {
protected:
    // One temporary home and one server are shared by the whole suite. The two list files must
    // exist before the server starts serving the folder.
    static void SetUpTestSuite() {
        sHome = new TempHome;
        sWebFolder = sHome->Root() + "/web";
        mkdir(sWebFolder.c_str(), 0700);
        WriteFile(sWebFolder + "/list-lf.txt", ListText("\n"));
        WriteFile(sWebFolder + "/list-crlf.txt", ListText("\r\n"));
        sServer = new LocalWebServer(sWebFolder);
    }
    static void TearDownTestSuite() {
        delete sServer;
        delete sHome;
    }
    // Each call makes a new numbered folder and loads a fresh database, which starts with the two
    // built-in entries. Tests that call SetUp inside a loop get a clean list each time, while fUI
    // keeps its counters.
    void SetUp() override {
        ASSERT_TRUE(sServer->Accepts());
        fFolder = sHome->Root() + "/case-" + std::to_string(++sCase);
        mkdir(fFolder.c_str(), 0700);
        fDbPath = fFolder + "/reflectors.db";
        fList.SetUI(&fUI);
        fList.LoadReflectors(fDbPath.c_str());
    }

    reflector_t Entry(const std::string& name) {
        reflector_t record;
        std::memset(&record, 0, sizeof(record));
        // A missing name marks the test failed but still returns the zeroed record.
        EXPECT_EQ(fList.GetReflectorByName(name, &record), 0) << name;
        return record;
    }

    // The imported entries as the tests expect them, in memory.
    void ExpectImported(bool overwritten) {
        // 5 is the two built-in entries plus Alpha, Bravo and the non-ASCII line; the other four
        // lines are rejected, or ignored without overwrite.
        EXPECT_EQ(fList.GetCount(), 5u);
        const reflector_t alpha = Entry("Alpha");
        EXPECT_STREQ(alpha.address, "alpha.example");
        EXPECT_EQ(alpha.conf_id, 7648);
        EXPECT_EQ(alpha.max_send, 20);
        EXPECT_EQ(alpha.max_recv, 60);
        EXPECT_EQ(alpha.reserved1, 1);
        const reflector_t mac = Entry("Caf\x8e");
        EXPECT_STREQ(mac.address, "h\xa5.example");
        EXPECT_EQ(mac.conf_id, 2);
        const reflector_t local = Entry("Local Reflector");
        EXPECT_STREQ(local.address, overwritten ? "replaced.example" : "localhost");
        // Without overwrite the built-in entry keeps localhost and max_recv 60; with it, the
        // file's line gives replaced.example and 1.
        EXPECT_EQ(local.max_recv, overwritten ? 1 : 60);
        reflector_t none;
        for (const char* skipped : {"Short", "Gap", ""})
            EXPECT_EQ(fList.GetReflectorByName(skipped, &none), -1) << skipped;
    }

    // The database file, read by Berkeley DB's own tool, holds exactly the list's entries.
    void ExpectDumpAgrees() {
        // Strictly increasing keys also prove there are no duplicates. Each value must be exactly
        // one record long, its name field must equal its key, and the decoded record must match
        // the in-memory one byte for byte.
        const std::vector<DumpedRecord> dumped = DumpDatabase(fDbPath);
        ASSERT_EQ(dumped.size(), fList.GetCount());
        for (size_t i = 0; i < dumped.size(); ++i) {
            if (i > 0) {
                EXPECT_LT(dumped[i - 1].first, dumped[i].first) << "byte order";
            }
            const std::string& value = dumped[i].second;
            ASSERT_EQ(value.size(), sizeof(reflector_t));
            reflector_t stored;
            ReadStoredReflector(value.data(), value.size(), &stored);
            EXPECT_EQ(std::string(ReflectorName(stored)), dumped[i].first);
            const reflector_t inMemory = Entry(dumped[i].first);
            EXPECT_EQ(std::memcmp(&stored, &inMemory, sizeof(stored)), 0) << dumped[i].first;
        }
    }

    static inline TempHome* sHome = nullptr;
    static inline LocalWebServer* sServer = nullptr;
    static inline std::string sWebFolder;
    static inline int sCase = 0;

    FakeUI fUI;
    CReflectList fList;
    std::string fFolder;
    std::string fDbPath;
};

TEST_F(ImportTest, ImportsTextFilesWithEitherLineEnding) {
    for (const char* ending : {"\n", "\r\n"}) {
        SCOPED_TRACE(ending[0] == '\r' ? "CR LF" : "LF");
        TearDown();
        SetUp();
        const std::string file = fFolder + "/list.txt";
        WriteFile(file, ListText(ending));
        ASSERT_EQ(fList.ImportReflectorList(file.c_str(), false), 0);
        ExpectImported(false);
        ExpectDumpAgrees();
    }
}

TEST_F(ImportTest, OverwriteReplacesExistingEntriesAndRestartsTheirAccessFields) {
    // Gives the built-in entry access history first, so the test can show which import resets it.
    reflector_t local = Entry("Local Reflector");
    local.access_count = 4;
    local.last_access = 1000;
    fList.StoreReflector(local, true);

    const std::string file = fFolder + "/list.txt";
    WriteFile(file, ListText("\n"));
    fList.ImportReflectorList(file.c_str(), false);
    // Importing without overwrite leaves the existing entry, history included.
    EXPECT_EQ(Entry("Local Reflector").access_count, 4);

    fList.ImportReflectorList(file.c_str(), true);
    ExpectImported(true);
    // With overwrite the entry is replaced and its access fields start again at zero.
    EXPECT_EQ(Entry("Local Reflector").access_count, 0);
    EXPECT_EQ(Entry("Local Reflector").last_access, 0);
    ExpectDumpAgrees();
}

TEST_F(ImportTest, ImportsAWebListFromALocalServer) {
    for (const char* name : {"/list-lf.txt", "/list-crlf.txt"}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        EXPECT_EQ(fList.LoadFromURL(sServer->Url(name), false), 0);
        ExpectImported(false);
        ExpectDumpAgrees();
        // The second load, with overwrite, runs on the database the first load just filled.
        EXPECT_EQ(fList.LoadFromURL(sServer->Url(name), true), 0);
        ExpectImported(true);
        ExpectDumpAgrees();
    }
    EXPECT_EQ(fUI.fetchErrors, 0);
}

TEST_F(ImportTest, FetchesOffTheCallersThreadAndImportsTheBytesAfterwards) {
    // The missing file must yield -1 and an empty body. Importing that empty body adds nothing, so
    // the final state is the same as after one good import.
    const struct {
        const char* path;
        int result;
    } cases[] = {{"/list-crlf.txt", 0}, {"/missing.txt", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto* fetch = new CWebListFetch(sServer->Url(c.path));
        ASSERT_EQ(fetch->Start(), 0);
        ASSERT_TRUE(fetch->WaitDone(60000));
        std::vector<uint8_t> body;
        EXPECT_EQ(fetch->Poll(&body), c.result);
        EXPECT_EQ(body.empty(), c.result != 0);
        // The fetch object is released through RefDel rather than deleted.
        fetch->RefDel();
        fList.ImportWebList(body.data(), body.size(), false);
    }
    ExpectImported(false);
    ExpectDumpAgrees();
}

TEST_F(ImportTest, AFailedFetchImportsNothingAndAsksTheUser) {
    const struct {
        const char* what;
        std::string url;
    } failures[] = {
        {"error page", sServer->Url("/no-such-list.txt")},
        {"not a web address", "file:///etc/passwd"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        fUI.errorAnswer = kMessageCancel;
        // With Cancel at the error prompt, LoadFromURL returns 0. With OK it returns 1, and in
        // both cases nothing is imported.
        EXPECT_EQ(fList.LoadFromURL(failure.url, true), 0);
        fUI.errorAnswer = kMessageOK;
        EXPECT_EQ(fList.LoadFromURL(failure.url, true), 1);
        EXPECT_EQ(fList.GetCount(), 2u);
    }
    // Two failures, each loaded twice, give four error prompts.
    EXPECT_EQ(fUI.fetchErrors, 4);
    std::vector<uint8_t> body = {'x'};
    // A failed fetch must also empty a body that held data.
    EXPECT_EQ(FetchReflectorList(sServer->Url("/missing"), &body), -1);
    EXPECT_TRUE(body.empty());
}

TEST_F(ImportTest, ImportDialogRunsUntilSomethingWasImportedOrCancelled) {
    const std::string file = fFolder + "/list.txt";
    WriteFile(file, ListText("\r\n"));
    // The file choice is cancelled once (the dialog stays), then a file is chosen.
    fUI.buttons = {kMsgImportFile, kMsgImportFile};
    fUI.openAnswers = {"", file};
    fList.Import();
    // The first ImportFile run had its file choice cancelled, so the dialog ran again. The second
    // run imported, and the loop ended without a third run and with a single close.
    EXPECT_EQ(fUI.dialogRuns, 2);
    EXPECT_EQ(fUI.closes, 1);
    ExpectImported(false);

    // A failed fetch answered with OK keeps the dialog up; the next try succeeds.
    FakeUI web;
    CReflectList other(nullptr, &web);
    other.LoadReflectors((fFolder + "/other.db").c_str());
    web.errorAnswer = kMessageOK;
    web.buttons = {kMsgImportWeb, kMsgImportWeb};
    web.typedUrl = sServer->Url("/nothing-here");
    other.Import();
    EXPECT_EQ(web.fetchErrors, 2);
    EXPECT_EQ(web.dialogRuns, 3);  // the third run is the fake's Cancel
    web.buttons = {kMsgImportWeb};
    // The dialog result is cut to 255 characters. Only the query string is lost, so the list file
    // is still served and imported with overwrite.
    web.typedUrl = sServer->Url("/list-lf.txt?") + std::string(300, 'q');  // cut to 255
    web.overwriteBox = true;
    other.Import();
    EXPECT_EQ(other.GetCount(), 5u);
    EXPECT_EQ(web.fetched.back(), web.typedUrl.substr(0, 255));
}

TEST_F(ImportTest, ExportWritesEveryEntryAndImportReproducesThem) {
    const std::string file = fFolder + "/list.txt";
    WriteFile(file, ListText("\n"));
    fList.ImportReflectorList(file.c_str(), false);
    // Sorting fixes the record order, and the export must follow that order.
    fList.Sort(nullptr, 1);

    const std::string exported = fFolder + "/export.txt";
    WriteFile(exported, "old content that must go\n");
    // The old content and its 0640 mode let the test check that Export replaces the text but keeps
    // the file's permissions.
    chmod(exported.c_str(), 0640);
    fUI.savePath = exported;
    EXPECT_EQ(fList.Export(), 0);
    EXPECT_EQ(fUI.suggested, "Reflectors.txt");
    EXPECT_TRUE(fUI.exportErrors.empty());
    const std::string text = ReadFile(exported);
    std::string expected;
    for (size_t i = 0; i < fList.GetCount(); ++i)
        expected += FormatReflectorLine(fList.GetRecords()[i]);
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("Alpha,alpha.example,7648,1,1,1,60,1,20\n"), std::string::npos);
    // The wrapped conf id is exported as 2, not as the file's 65538.
    EXPECT_NE(text.find("Caf\x8e,h\xa5.example,2,0,0,0,30,0,10\n"), std::string::npos);
    struct stat info;
    ASSERT_EQ(stat(exported.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Into a fresh directory, with overwrite: everything but the access fields comes back.
    CReflectList copy;
    copy.LoadReflectors((fFolder + "/copy.db").c_str());
    copy.ImportReflectorList(exported.c_str(), true);
    ASSERT_EQ(copy.GetCount(), fList.GetCount());
    for (size_t i = 0; i < fList.GetCount(); ++i) {
        reflector_t original = fList.GetRecords()[i];
        reflector_t back;
        ASSERT_EQ(copy.GetReflectorByName(ReflectorName(original), &back), 0);
        original.last_access = original.access_count = 0;
        back.last_access = back.access_count = 0;
        EXPECT_EQ(std::memcmp(&original, &back, sizeof(back)), 0) << original.name;
    }
}

TEST_F(ImportTest, AFailedExportIsShownAndLeavesNothingBehind) {
    const std::string aFolder = fFolder + "/a-folder";
    mkdir(aFolder.c_str(), 0700);
    const struct {
        const char* what;
        std::string path;
        const char* reason;
    } failures[] = {
        {"no such folder", fFolder + "/missing/export.txt", "No such file or directory"},
        {"a folder is in the way", aFolder, "Is a directory"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        fUI.exportErrors.clear();
        fUI.savePath = failure.path;
        // A failed export returns -1 and reports once, with the system's error text for the path.
        EXPECT_EQ(fList.Export(), -1);
        ASSERT_EQ(fUI.exportErrors.size(), 1u);
        EXPECT_NE(fUI.exportErrors[0].find(failure.reason), std::string::npos)
            << fUI.exportErrors[0];
    }

    fUI.exportErrors.clear();
    fUI.savePath.clear();  // cancelled
    // A cancelled save returns 1 and reports nothing.
    EXPECT_EQ(fList.Export(), 1);
    EXPECT_TRUE(fUI.exportErrors.empty());

    // No temporary file is left beside the chosen name.
    std::string listing;
    FILE* pipe = popen(("ls -A '" + fFolder + "'").c_str(), "r");
    char line[512];
    while (pipe && std::fgets(line, sizeof(line), pipe))
        listing += line;
    if (pipe)
        pclose(pipe);
    // Export uses a temporary name containing ".new-"; none may survive a failure or a cancel.
    EXPECT_EQ(listing.find(".new-"), std::string::npos) << listing;
}

TEST_F(ImportTest, AFileThatCannotBeOpenedIsIgnored) {
    // Both a missing path and a null path return -1 and leave the two built-in entries alone.
    EXPECT_EQ(fList.ImportReflectorList((fFolder + "/none.txt").c_str(), true), -1);
    EXPECT_EQ(fList.ImportReflectorList(nullptr, true), -1);
    EXPECT_EQ(fList.GetCount(), 2u);
}

TEST_F(ImportTest, LongFileLinesContinueAsTheNextLine) {
    // 1100 bytes of name: the first 1023 bytes make a line of one field (skipped), the other
    // 77 begin the next line, which is a whole entry.
    const std::string file = fFolder + "/long.txt";
    WriteFile(file, std::string(1100, 'L') + ",h,1,0,0,0,0,0,0\nOk,h,1,0,0,0,0,0,0\n");
    fList.ImportReflectorList(file.c_str(), false);
    // 4 is the two built-in entries plus the 77-byte name and Ok.
    EXPECT_EQ(fList.GetCount(), 4u);
    Entry(std::string(77, 'L'));
    Entry("Ok");
}

}  // namespace
