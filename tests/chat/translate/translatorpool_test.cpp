// The worker pool: five translations at once, a sixth waiting, results in the order they
// finish, and stopping that drops queued lines, cancels running ones and waits for all.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "chat/translate/CTranslatorPool.h"

namespace {

// Holds every translation until released (or cancelled); upper-cases what it lets through.
class GateTranslator : public ITranslator {
public:
    void Translate(translate_request_t& request, const std::atomic<bool>& cancel) override {
        std::unique_lock<std::mutex> lock(fLock);
        ++fStarted;
        fChanged.notify_all();
        while (!cancel && !fOpen && fReleased.count(request.text) == 0)
            fChanged.wait_for(lock, std::chrono::milliseconds(5));
        request.translated = request.text;
        for (char& c : request.translated)
            c = char(std::toupper(uint8_t(c)));
        request.outcome = cancel ? TranslateOutcome::kUntranslated : TranslateOutcome::kTranslated;
    }
    void Release(const std::string& text) {
        std::lock_guard<std::mutex> guard(fLock);
        fReleased.insert(text);
        fChanged.notify_all();
    }
    void Open() {
        std::lock_guard<std::mutex> guard(fLock);
        fOpen = true;
        fChanged.notify_all();
    }
    bool WaitStarted(int count) {
        std::unique_lock<std::mutex> lock(fLock);
        return fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fStarted >= count; });
    }
    int Started() {
        std::lock_guard<std::mutex> guard(fLock);
        return fStarted;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::set<std::string> fReleased;
    bool fOpen = false;
    int fStarted = 0;
};

translate_request_t Line(std::string text) {
    translate_request_t request;
    request.text = std::move(text);
    return request;
}

std::vector<translate_request_t> WaitFinished(CTranslatorPool& pool, size_t count) {
    std::vector<translate_request_t> all;
    for (int i = 0; i < 2000 && all.size() < count; ++i) {
        for (auto& request : pool.TakeFinished())
            all.push_back(std::move(request));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
}

}  // namespace

TEST(TranslatorPool, RunsFiveAtOnceAndTheSixthWaitsItsTurn) {
    GateTranslator translator;
    CTranslatorPool pool(translator, 5);
    pool.Start();
    for (const char* text : {"a", "b", "c", "d", "e", "f"})
        pool.Add(Line(text));
    ASSERT_TRUE(translator.WaitStarted(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(translator.Started(), 5);  // "f" queued behind "a" on the first worker
    EXPECT_EQ(pool.Running(), 5);
    EXPECT_TRUE(pool.IsBusy());

    // Results come in the order they finish, not the order they came.
    translator.Release("c");
    auto first = WaitFinished(pool, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].translated, "C");
    translator.Open();
    auto rest = WaitFinished(pool, 5);
    EXPECT_EQ(rest.size(), 5u);
    EXPECT_EQ(pool.Running(), 0);
    EXPECT_FALSE(pool.IsBusy());
}

TEST(TranslatorPool, StoppingDropsQueuedLinesAndCancelsRunningOnes) {
    GateTranslator translator;
    int wakes = 0;
    CTranslatorPool pool(translator, 2, [&] { ++wakes; });
    pool.Start();
    for (const char* text : {"a", "b", "c", "d"})
        pool.Add(Line(text));
    ASSERT_TRUE(translator.WaitStarted(2));
    pool.Stop();  // returns only when both workers ended
    EXPECT_FALSE(pool.IsStarted());
    EXPECT_EQ(translator.Started(), 2);
    EXPECT_TRUE(pool.TakeFinished().empty());
    EXPECT_EQ(wakes, 0);

    // A stopped pool takes nothing; started again it works as before.
    pool.Add(Line("x"));
    pool.Start();
    translator.Open();
    pool.Add(Line("y"));
    auto done = WaitFinished(pool, 1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].translated, "Y");
    EXPECT_GE(wakes, 1);
}
