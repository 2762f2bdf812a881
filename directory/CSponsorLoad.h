#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "directory/SponsorConfig.h"

// What the banner views read: the sponsors and the adult reflectors. Any thread.
class ISponsorSource {
public:
    virtual ~ISponsorSource() = default;
    virtual int Count() const = 0;
    // A copy of sponsor `index` mod the count; false with a negative index or no sponsors.
    virtual bool GetSponsor(int index, sponsor_t* sponsor) const = 0;
    virtual bool IsAdult(uint32_t address) const = 0;
};

// The web and the name resolver as the loader uses them; tests count or fake them.
class ISponsorFetcher {
public:
    virtual ~ISponsorFetcher() = default;
    // 0 with the body and the HTTP status (0 when none), -1 on failure.
    virtual int Fetch(const std::string& url, std::vector<uint8_t>* body, long* status) = 0;
};
class IHostResolver {
public:
    virtual ~IHostResolver() = default;
    // True with the IPv4 address of `host`, in network byte order as the session holds it.
    virtual bool Resolve(const std::string& host, uint32_t* address) = 0;
};

// Fetches the sponsor configuration from the first base address that answers (trying them
// in turn every 5 seconds), then the banners into the cache folder. A banner is cached only
// from a complete 2xx answer, written to a temporary file (mode 0600) and renamed; one that
// is younger than the freshness limit is used without fetching. Names are resolved and the
// web is fetched without the lock, so readers never wait for the network. Stop (or the
// destructor) ends the thread and waits for it. Start, Stop: main thread; the rest: any.
class CSponsorLoad : public ISponsorSource {
public:
    static constexpr const char* kConfigName = "sponsors.conf";
    static constexpr const char* kAgent = "Zorvi/1.1a8-x86";
    static constexpr int kRetrySeconds = 5;
    static constexpr long kFreshSeconds = 7 * 24 * 3600;

    CSponsorLoad(std::vector<std::string> bases, std::string cacheFolder, ISponsorFetcher& fetcher,
                 IHostResolver& resolver);
    ~CSponsorLoad() override;
    CSponsorLoad(const CSponsorLoad&) = delete;
    CSponsorLoad& operator=(const CSponsorLoad&) = delete;

    void Start();
    void Stop();
    // The configuration and every banner were tried.
    bool IsLoaded() const;
    // Runs the loader's work on the calling thread (tests, or a caller with a thread).
    void Run();

    int Count() const override;
    bool GetSponsor(int index, sponsor_t* sponsor) const override;
    bool IsAdult(uint32_t address) const override;

    // Takes one configuration text (resolving its names first, then recording it).
    void AddSponsorConfig(std::string_view text);

private:
    bool GetConfigFile();
    void DownloadBanners();
    bool FetchBanner(const std::string& url, const std::string& file);
    bool Pause(int seconds);

    std::vector<std::string> fBases;
    std::string fCacheFolder;
    ISponsorFetcher& fFetcher;
    IHostResolver& fResolver;
    mutable std::mutex fLock;  // guards the records, the adult list and the flags
    std::condition_variable fWake;
    std::vector<sponsor_t> fSponsors;
    std::vector<uint32_t> fAdult;
    std::string fBase;  // the base that answered
    bool fLoaded = false;
    bool fStopping = false;
    std::thread fThread;
};

// The real web fetch and resolver.
class CWebSponsorFetcher : public ISponsorFetcher {
public:
    int Fetch(const std::string& url, std::vector<uint8_t>* body, long* status) override;
};
class CSystemHostResolver : public IHostResolver {
public:
    bool Resolve(const std::string& host, uint32_t* address) override;
};
