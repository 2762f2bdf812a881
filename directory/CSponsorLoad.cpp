/*
 * Loads the sponsor configuration and banners on a worker thread and serves copies of the results
 * to readers. Trailing slashes are trimmed from the base addresses and empty ones are dropped. Run
 * tries the bases in turn until one returns the configuration, parses it, records it, then fetches
 * each banner into the cache folder and finally sets fLoaded. fLock guards the sponsors, the adult
 * list, fBase and the flags. Stop sets fStopping under the lock and wakes Pause, so the retry loop
 * and the banner loop end at their next check before the join.
 */
#include "directory/CSponsorLoad.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "foundation/AppPaths.h"
#include "foundation/WebFetch.h"

namespace {

// Only a 2xx status counts; an answer with status 0 or a redirect is not accepted.
bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

std::string WithoutTrailingSlash(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

// True when the file is a regular non-empty file changed less than `fresh` seconds ago.
bool IsFreshFile(const std::string& path, long fresh) {
    // lstat does not follow links, so a symlink is never taken as a cached banner. With the
    // seven-day limit of 604800 seconds, a file modified three days ago counts as fresh.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return false;
    return std::time(nullptr) - info.st_mtime < fresh;
}

// write may store only part of the buffer, so the loop continues from the offset. A return of 0
// counts as failure so the loop cannot spin forever.
bool WriteAll(int fd, const std::vector<uint8_t>& body) {
    std::size_t done = 0;
    while (done < body.size()) {
        const ssize_t wrote = write(fd, body.data() + done, body.size() - done);
        if (wrote <= 0)
            return false;
        done += std::size_t(wrote);
    }
    return true;
}

}  // namespace

CSponsorLoad::CSponsorLoad(std::vector<std::string> bases, std::string cacheFolder,
                           ISponsorFetcher& fetcher, IHostResolver& resolver)
    : fCacheFolder(std::move(cacheFolder)), fFetcher(fetcher), fResolver(resolver) {
    for (std::string& base : bases) {
        base = WithoutTrailingSlash(std::move(base));
        if (!base.empty())
            fBases.push_back(std::move(base));
    }
}

CSponsorLoad::~CSponsorLoad() {
    Stop();
}

void CSponsorLoad::Start() {
    // A second Start while the thread object is still joinable does nothing, and with no bases no
    // thread is made.
    if (fThread.joinable() || fBases.empty())
        return;
    fThread = std::thread([this] { Run(); });
}

void CSponsorLoad::Stop() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        // The flag is set under the lock before notifying, so a Pause that is checking its
        // predicate cannot miss it.
        fStopping = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
        fThread.join();
}

bool CSponsorLoad::Pause(int seconds) {
    std::unique_lock<std::mutex> lock(fLock);
    // The predicate returns true once fStopping is set, so Pause gives false when stopping and
    // true after the full wait.
    return !fWake.wait_for(lock, std::chrono::seconds(seconds), [&] { return fStopping; });
}

void CSponsorLoad::Run() {
    if (!GetConfigFile())
        return;
    DownloadBanners();
    std::lock_guard<std::mutex> guard(fLock);
    fLoaded = true;
}

bool CSponsorLoad::IsLoaded() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fLoaded;
}

bool CSponsorLoad::GetConfigFile() {
    if (fBases.empty())
        return false;
    // The loop has no attempt limit. With bases A and B, attempts 0, 1, 2 use A, B, A, each
    // failure followed by a five-second pause.
    for (std::size_t attempt = 0;; ++attempt) {
        {
            std::lock_guard<std::mutex> guard(fLock);
            if (fStopping)
                return false;
        }
        const std::string& base = fBases[attempt % fBases.size()];
        std::vector<uint8_t> body;
        long status = 0;
        if (fFetcher.Fetch(base + "/" + kConfigName, &body, &status) == 0 && IsSuccess(status) &&
            !body.empty()) {
            {
                std::lock_guard<std::mutex> guard(fLock);
                // The answering base is kept so banner URLs come from the same server.
                fBase = base;
            }
            AddSponsorConfig(
                std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            return true;
        }
        if (!Pause(kRetrySeconds))
            return false;
    }
}

void CSponsorLoad::AddSponsorConfig(std::string_view text) {
    const std::vector<sponsor_line_t> lines = ParseSponsorConfig(text);
    // Names are resolved before the lock is taken: a slow resolver holds up no reader.
    std::vector<std::pair<bool, uint32_t>> resolved(lines.size(), {false, 0});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const sponsor_line_t& line = lines[i];
        // Only adult lines and refs lines that name a host need resolving; the keywords any, all
        // and adult are not looked up.
        const bool named = line.key == sponsor_line_t::kAdult ||
                           (line.key == sponsor_line_t::kRefs && line.value != "any" &&
                            line.value != "all" && line.value != "adult");
        if (named)
            resolved[i].first = fResolver.Resolve(line.value, &resolved[i].second);
    }
    std::lock_guard<std::mutex> guard(fLock);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const sponsor_line_t& line = lines[i];
        // Image and refs lines apply to the most recent sponsor line, and such lines before any
        // sponsor line are ignored.
        switch (line.key) {
            case sponsor_line_t::kSponsor:
                fSponsors.push_back(sponsor_t{});
                fSponsors.back().link = line.value;
                break;
            case sponsor_line_t::kImage:
                // A name that could reach outside the cache leaves the sponsor without banner.
                if (!fSponsors.empty())
                    fSponsors.back().image = IsSafeBannerName(line.value) ? line.value : "";
                break;
            case sponsor_line_t::kRefs: {
                if (fSponsors.empty())
                    break;
                sponsor_t& sponsor = fSponsors.back();
                sponsor.address = 0;
                if (line.value == "any" || line.value == "all") {
                    sponsor.type = kSponsorEverywhere;
                } else if (line.value == "adult" || !resolved[i].first) {
                    sponsor.type = kSponsorAdult;
                } else {
                    sponsor.type = kSponsorReflector;
                    sponsor.address = resolved[i].second;
                }
                break;
            }
            case sponsor_line_t::kAdult:
                if (resolved[i].first)
                    fAdult.push_back(resolved[i].second);
                break;
        }
    }
}

// Base and image names are copied under the lock so the fetching runs unlocked. fSponsors only
// grows by push_back, so images[i] still matches fSponsors[i] when the result is stored.
void CSponsorLoad::DownloadBanners() {
    std::string base;
    std::vector<std::string> images;
    {
        std::lock_guard<std::mutex> guard(fLock);
        base = fBase;
        for (const sponsor_t& sponsor : fSponsors)
            images.push_back(sponsor.image);
    }
    // Without an answering base or a cache folder, every banner stays not ready.
    if (base.empty() || fCacheFolder.empty())
        return;
    if (!MakeFolders(fCacheFolder))
        return;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].empty())
            continue;
        {
            std::lock_guard<std::mutex> guard(fLock);
            // Stop is checked before each banner, so at most one fetch is still in progress when
            // stopping.
            if (fStopping)
                return;
        }
        const std::string file = fCacheFolder + "/" + images[i];
        // A fresh cached file skips the network entirely.
        bool ready = IsFreshFile(file, kFreshSeconds);
        if (!ready)
            ready = FetchBanner(base + "/sponsors/" + images[i], file);
        std::lock_guard<std::mutex> guard(fLock);
        fSponsors[i].bannerReady = ready;
        fSponsors[i].bannerFile = ready ? file : std::string();
    }
}

bool CSponsorLoad::FetchBanner(const std::string& url, const std::string& file) {
    std::vector<uint8_t> body;
    long status = 0;
    if (fFetcher.Fetch(url, &body, &status) != 0 || !IsSuccess(status) || body.empty())
        return false;
    // Written aside and renamed, so a reader never meets half a banner.
    std::string temporary = fCacheFolder + "/.banner-XXXXXX";
    // mkstemp fills in the X's in place, and the file sits in the cache folder so the later rename
    // stays within one filesystem.
    const int fd = mkstemp(temporary.data());  // mode 0600
    if (fd < 0)
        return false;
    // fsync runs before the rename so the new name never points at unwritten data.
    const bool written = WriteAll(fd, body) && fsync(fd) == 0;
    close(fd);
    // On any failure the temporary file is removed and the old cached banner, if any, stays.
    if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

int CSponsorLoad::Count() const {
    std::lock_guard<std::mutex> guard(fLock);
    return int(fSponsors.size());
}

bool CSponsorLoad::GetSponsor(int index, sponsor_t* sponsor) const {
    std::lock_guard<std::mutex> guard(fLock);
    if (index < 0 || fSponsors.empty() || !sponsor)
        return false;
    *sponsor = fSponsors[std::size_t(index) % fSponsors.size()];
    return true;
}

bool CSponsorLoad::IsAdult(uint32_t address) const {
    std::lock_guard<std::mutex> guard(fLock);
    return std::find(fAdult.begin(), fAdult.end(), address) != fAdult.end();
}

int CWebSponsorFetcher::Fetch(const std::string& url, std::vector<uint8_t>* body, long* status) {
    return get_url(url.c_str(), body, CSponsorLoad::kAgent, status);
}

bool CSystemHostResolver::Resolve(const std::string& host, uint32_t* address) {
    addrinfo hints{};
    // Only IPv4 is asked for, and the first result is used. s_addr is already in network byte
    // order, as the interface promises.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}
