// The sponsor configuration and the banner cache: the parser's table of lines, and the loader
// against a local web server — banners cached 0600 and not fetched again while fresh, a 404
// not cached, and names from the configuration that would leave the cache writing nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "directory/CSponsorLoad.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Answers only for host names placed in names; an unknown host returns false and leaves *address
// as it was, so the loader's handling of a failed lookup can be tested without any real name
// service.
class TableResolver : public IHostResolver {
public:
    std::map<std::string, uint32_t> names;
    bool Resolve(const std::string& host, uint32_t* address) override {
        auto found = names.find(host);
        if (found == names.end())
            return false;
        *address = found->second;
        return true;
    }
};

// The real fetch, counted by path.
class CountingFetcher : public ISponsorFetcher {
public:
    // Counts requests by URL path alone, so the same path on two hosts shares one count. Reading
    // with operator[] inserts a zero entry, which changes size() for the check in
    // NamesThatLeaveTheCacheWriteNothing.
    std::map<std::string, int> fetched;
    int Fetch(const std::string& url, std::vector<uint8_t>* body, long* status) override {
        ++fetched[url.substr(url.find('/', url.find("//") + 2))];
        return fWeb.Fetch(url, body, status);
    }

private:
    CWebSponsorFetcher fWeb;
};

// Lists every file and folder below folder, recursively, as paths relative to it. A nested entry
// shows as "a/b", so a leftover temporary or a write in a subfolder changes the set.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

}  // namespace

// Each case is parsed on its own. The line count is asserted first so the loop below never indexes
// past either vector.
TEST(SponsorConfig, ReadsKnownKeysWithValues) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<sponsor_line_t::Key, std::string>> lines;
    } cases[] = {
        {"all four keys, any case",
         "sponsor http://a/\nIMAGE a.png\nRefs any\nadult r.example\n",
         {{sponsor_line_t::kSponsor, "http://a/"},
          {sponsor_line_t::kImage, "a.png"},
          {sponsor_line_t::kRefs, "any"},
          {sponsor_line_t::kAdult, "r.example"}}},
        {"white space, carriage returns, blank lines",
         "  \t sponsor\t http://b/  tail\r\n\r\n\n",
         {{sponsor_line_t::kSponsor, "http://b/"}}},
        {"comments, even after white space", "# sponsor http://x/\n   #image x.png\n", {}},
        {"a key alone", "sponsor\nimage   \n", {}},
        {"unknown keys", "banner x.png\nsponsors http://x/\n", {}},
        {"no final line feed", "image last.png", {{sponsor_line_t::kImage, "last.png"}}},
        {"empty", "", {}},
        {"NUL and control bytes",
         std::string("sponsor \0x\n\x01\x02image b.png\n", 26),
         {{sponsor_line_t::kImage, "b.png"}}},
        // A line longer than 1023 bytes goes on as the next line.
        {"an overlong line",
         "image " + std::string(1017, 'a') + "sponsor http://c/\n",
         {{sponsor_line_t::kImage, std::string(1017, 'a')},
          {sponsor_line_t::kSponsor, "http://c/"}}},
    };
    for (const Case& c : cases) {
        const auto lines = ParseSponsorConfig(c.text);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].key, c.lines[i].first) << c.what;
            EXPECT_EQ(lines[i].value, c.lines[i].second) << c.what;
        }
    }
}

// Refused names are empty, dot names, names starting with a dot, names holding a slash, backslash,
// space or non-ASCII bytes, and over-long names. Accepted names use only letters, digits, dot,
// underscore and hyphen.
TEST(SponsorConfig, BannerNamesStayInsideTheCache) {
    for (const char* bad :
         {"", ".", "..", "../x", "/etc/x", "a/b", ".hidden", "a\\b", "a b", "x\xC3\xA9.png"})
        EXPECT_FALSE(IsSafeBannerName(bad)) << bad;
    // 129 bytes is refused; the test does not fix the largest length that is accepted.
    EXPECT_FALSE(IsSafeBannerName(std::string(129, 'a')));
    for (const char* good : {"a.png", "Banner_2-big.JPG", "x"})
        EXPECT_TRUE(IsSafeBannerName(good)) << good;
}

TEST(SponsorLoad, RecordsWhereEachSponsorIsShown) {
    TableResolver resolver;
    resolver.names = {{"adult.example", 0x7F000101}, {"one.example", 0x7F000202}};
    CountingFetcher fetcher;
    // No sites and no cache folder: the text goes straight in through AddSponsorConfig, so no
    // fetch or resolve happens except for refs and adult hosts.
    CSponsorLoad loader({}, "", fetcher, resolver);
    loader.AddSponsorConfig(
        "image early.png\nrefs any\n"  // before any sponsor: ignored
        "sponsor http://a/\n"
        "sponsor http://b/\nrefs any\n"
        "sponsor http://c/\nrefs all\n"
        "sponsor http://d/\nrefs one.example\n"
        "sponsor http://e/\nrefs unknown.example\n"
        "adult adult.example\nadult nowhere.example\n");
    ASSERT_EQ(loader.Count(), 5);
    // a has no refs line and e's refs host is unknown to the resolver; both are expected as
    // kSponsorAdult. "any" and "all" both give kSponsorEverywhere, and a host the resolver knows
    // gives kSponsorReflector.
    const int expected[] = {kSponsorAdult, kSponsorEverywhere, kSponsorEverywhere,
                            kSponsorReflector, kSponsorAdult};
    for (int i = 0; i < 5; ++i) {
        sponsor_t sponsor;
        ASSERT_TRUE(loader.GetSponsor(i, &sponsor));
        EXPECT_EQ(sponsor.type, expected[i]) << i;
        // The only image line comes before the first sponsor, so no sponsor gets an image.
        EXPECT_TRUE(sponsor.image.empty());
    }
    sponsor_t sponsor;
    // 8 mod 5 = 3 selects sponsor d, whose refs host one.example resolves to 0x7F000202.
    ASSERT_TRUE(loader.GetSponsor(3 + 5, &sponsor));  // index mod count
    EXPECT_EQ(sponsor.address, 0x7F000202u);
    EXPECT_FALSE(loader.GetSponsor(-1, &sponsor));
    // An adult line only counts once its host resolves; adult.example does, so its address is
    // adult.
    EXPECT_TRUE(loader.IsAdult(0x7F000101));
    EXPECT_FALSE(loader.IsAdult(0x7F000202));
}

// Each test gets a new site folder, served over HTTP by a Python http.server child bound to the
// loopback address, and a separate home folder. The cache folder inside it is not created here;
// the loader must make it.
class SponsorServer : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(fSite.Path() + "/sponsors");
        std::ofstream(fSite.File("sponsors/good.png")) << "PNGDATA-good";
        // A real file that "../x", "/etc/x", "sub/x" or ".." could reach on the server, so a
        // refusal shows up as no fetch and no write rather than as a 404.
        std::ofstream(fSite.File("sponsors/x")) << "should never be written";
        fServer = std::make_unique<CLocalServer>(
            std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                     "--directory", fSite.Path()});
        // Built from the port the server reports, so no port is fixed in the test.
        fBase = "http://127.0.0.1:" + std::to_string(fServer->Port()) + "/";
        fCache = fHome.Path() + "/cache/zorvi";
    }

    // Writes the configuration the loader fetches from the site; call it before Run.
    void Publish(const std::string& config) {
        std::ofstream(fSite.File("sponsors.conf")) << config;
    }

    TempFolder fSite;
    TempFolder fHome;
    // Declared after both folders, so it is destroyed before them and the server process ends
    // before its folder is removed.
    std::unique_ptr<CLocalServer> fServer;
    std::string fBase;
    std::string fCache;
    TableResolver fResolver;
    CountingFetcher fFetcher;
};

TEST_F(SponsorServer, CachesBannersPrivatelyAndOnlyOnce) {
    Publish(
        "sponsor http://good.example/\nimage good.png\nrefs any\n"
        "sponsor http://missing.example/\nimage missing.png\nrefs any\n");
    {
        // The loader lives in a block so it is destroyed before the cache files are examined.
        CSponsorLoad loader({fBase}, fCache, fFetcher, fResolver);
        loader.Run();
        ASSERT_TRUE(loader.IsLoaded());
        sponsor_t good, missing;
        ASSERT_TRUE(loader.GetSponsor(0, &good));
        ASSERT_TRUE(loader.GetSponsor(1, &missing));
        EXPECT_TRUE(good.bannerReady);
        EXPECT_EQ(good.bannerFile, fCache + "/good.png");
        EXPECT_FALSE(missing.bannerReady);  // 404: nothing cached
    }
    struct stat info {};
    ASSERT_EQ(stat((fCache + "/good.png").c_str(), &info), 0);
    // Only the permission bits are compared: the banner must be 0600 and the cache folder 0700.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(fCache.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(FilesIn(fCache), std::set<std::string>{"good.png"});  // no temporary left
    // One fetch each on the first run; the 404 gets no cache file.
    EXPECT_EQ(fFetcher.fetched["/sponsors/good.png"], 1);
    EXPECT_EQ(fFetcher.fetched["/sponsors/missing.png"], 1);

    // Fresh in the cache: shown without fetching it again; the 404 is asked for again.
    {
        CSponsorLoad loader({fBase}, fCache, fFetcher, fResolver);
        loader.Run();
        sponsor_t good;
        ASSERT_TRUE(loader.GetSponsor(0, &good));
        EXPECT_TRUE(good.bannerReady);
    }
    EXPECT_EQ(fFetcher.fetched["/sponsors/good.png"], 1);
    EXPECT_EQ(fFetcher.fetched["/sponsors/missing.png"], 2);

    // Stale: fetched again.
    const time_t old = time(nullptr) - CSponsorLoad::kFreshSeconds - 60;
    // Both access and modification times are set 60 seconds past the freshness limit, so the
    // banner counts as stale whichever time the loader reads.
    utimbuf times{old, old};
    ASSERT_EQ(utime((fCache + "/good.png").c_str(), &times), 0);
    CSponsorLoad loader({fBase}, fCache, fFetcher, fResolver);
    loader.Run();
    EXPECT_EQ(fFetcher.fetched["/sponsors/good.png"], 2);
}

TEST_F(SponsorServer, NamesThatLeaveTheCacheWriteNothing) {
    // "x" exists on the server under sponsors/, so any of these, if followed, would fetch it.
    Publish(
        "sponsor http://a/\nimage ../x\nrefs any\n"
        "sponsor http://b/\nimage /etc/x\nrefs any\n"
        "sponsor http://c/\nimage sub/x\nrefs any\n"
        "sponsor http://d/\nimage ..\nrefs any\n");
    // The cache's parent folder. A name that escaped through ".." would land in or below it.
    const std::string outside = fHome.Path() + "/cache";
    CSponsorLoad loader({fBase}, fCache, fFetcher, fResolver);
    loader.Run();
    ASSERT_TRUE(loader.IsLoaded());
    ASSERT_EQ(loader.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        sponsor_t sponsor;
        ASSERT_TRUE(loader.GetSponsor(i, &sponsor));
        EXPECT_FALSE(sponsor.bannerReady) << i;
    }
    // FilesIn recurses, so this one-entry set means the cache folder exists and is empty, and
    // nothing was written beside it.
    EXPECT_EQ(FilesIn(outside), std::set<std::string>{"zorvi"});
    EXPECT_EQ(fFetcher.fetched.size(), 1u);  // the configuration alone
}

TEST_F(SponsorServer, RetriesUntilStoppedWhileTheSiteIsDown) {
    // A site where the test expects no server to answer, so every attempt fails and the loader
    // keeps retrying.
    CSponsorLoad loader({"http://127.0.0.1:9"}, fCache, fFetcher, fResolver);
    loader.Start();
    // Waits up to 500 × 10 ms, five seconds, for the first attempt before stopping.
    for (int i = 0; i < 500 && fFetcher.fetched.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    loader.Stop();  // ends the pause between attempts at once
    // A failed site leaves the loader unloaded with no sponsors.
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(loader.Count(), 0);
}
