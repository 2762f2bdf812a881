// Appending 10,000 chat lines with keyword styles, emoticons and links through the chat
// display, against inserting the same plain text into a bare text document (without layout,
// and laid out at the pane's width, which is most of what showing text costs).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "chat/core/ChatServices.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/DisplayText.h"

namespace {

constexpr int kLines = 10'000;

// Keyword lookup for the display: three words map to bold text with the red channel at its
// maximum, and each lookup copies the word into a std::string to search the map.
class Styles : public IKeywordStyles {
public:
    Styles() {
        TextStyle red;
        red.face = kFaceBold;
        red.red = 65535;
        fWords = {{"zorvi", red}, {"video", red}, {"alert", red}};
    }
    // An unknown word returns false and leaves the caller's style untouched.
    bool GetStyle(std::string_view word, TextStyle* style) const override {
        auto found = fWords.find(std::string(word));
        if (found == fWords.end())
            return false;
        *style = found->second;
        return true;
    }

private:
    std::map<std::string, TextStyle> fWords;
};

// Emoticon matching that takes the first code in fCodes order that prefixes the text, so ":-)" is
// tried before ":)".
class Emoticons : public IEmoticons {
public:
    bool GetEmoticon(const char* text, std::size_t length, std::size_t* codeLength,
                     int* entry) const override {
        for (const auto& [code, number] : fCodes) {
            // The size check keeps the comparison inside the given length, so a text ending in ":"
            // never matches ":)".
            if (code.size() <= length && std::string_view(text, code.size()) == code) {
                *codeLength = code.size();
                *entry = number;
                return true;
            }
        }
        return false;
    }
    void DrawEmoticon(QPainter& painter, const QRect& rect, int entry) const override {
        // The green channel grows with the entry: entry 1 gives 40, entry 3 gives 120.
        painter.fillRect(rect, QColor(200, 40 * entry, 0));
    }

private:
    std::vector<std::pair<std::string, int>> fCodes = {{":-)", 1}, {";-)", 2}, {":)", 3}};
};

struct Line {
    std::string name;
    std::string text;
};

// Builds lines that cycle through 37 user names and five texts; for example, i = 42 gives "user5"
// with the link text at index 2.
std::vector<Line> MakeLines(int count) {
    const char* texts[] = {
        "hello everyone, the video is fine here :-)",
        "can you hear me? alert: my audio drops ;-)",
        "see http://example.org/zorvi/help for the settings",
        "ok :) thanks, zorvi works well on this reflector",
        "brb, coffee",
    };
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back({"user" + std::to_string(i % 37), texts[i % 5]});
    return lines;
}

// Reads the second field of /proc/self/statm, the resident page count, and converts it with the
// page size: 1000 pages of 4096 bytes give 4000 kB. It returns 0 when the file cannot be opened or
// parsed.
long ResidentKilobytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Each iteration builds a fresh, shown 600x400 display and appends every line, so no text carries
// over between iterations.
void BM_ChatDisplayAddChat(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto lines = MakeLines(count);
    Styles styles;
    Emoticons emoticons;
    // Only the last iteration's growth survives into the counter.
    long growth = 0;
    for (auto _ : state) {
        const long before = ResidentKilobytes();
        CChatDisplay display(nullptr);
        display.SetServices(nullptr, &styles, &emoticons);
        display.resize(600, 400);
        display.show();
        for (const Line& line : lines)
            display.AddChat(line.name, std::nullopt, line.text.data(), line.text.size());
        // Runs pending events so that work the display defers, such as layout or painting, falls
        // inside the timed iteration.
        QApplication::processEvents();
        growth = ResidentKilobytes() - before;
        benchmark::DoNotOptimize(display.GetTextLength());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["rss_growth_kB"] = static_cast<double>(growth);
    // The line rate over elapsed time, inverted, gives the time spent per line.
    state.counters["us_per_line"] = benchmark::Counter(
        static_cast<double>(state.iterations() * count),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// state.range(1): 1 gives the document its layout first, so every line is laid out as it
// arrives at the display's width, as a shown pane must.
void BM_PlainDocument(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto lines = MakeLines(count);
    long growth = 0;
    for (auto _ : state) {
        const long before = ResidentKilobytes();
        QTextDocument document;
        if (state.range(1)) {
            document.setTextWidth(580);
            document.documentLayout();
        }
        QTextCursor cursor(&document);
        for (const Line& line : lines)
            cursor.insertText(MacRomanToDisplay(line.name + ": " + line.text + "\r"));
        if (state.range(1))
            benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        growth = ResidentKilobytes() - before;
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["rss_growth_kB"] = static_cast<double>(growth);
}

// The shorter run shows whether the cost of a line grows with the text already shown.
BENCHMARK(BM_ChatDisplayAddChat)->Arg(kLines / 4)->Arg(kLines)->Unit(benchmark::kMillisecond);
// The arguments are the line count and whether the document is laid out.
BENCHMARK(BM_PlainDocument)->Args({kLines, 0})->Args({kLines, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Chooses the offscreen platform unless one is already set, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Each pair reports the 10,000-line display run against one of the plain-document runs.
    return RunWithRatios(argc, argv,
                         {{"BM_ChatDisplayAddChat/10000", "BM_PlainDocument/10000/0"},
                          {"BM_ChatDisplayAddChat/10000", "BM_PlainDocument/10000/1"}});
}
