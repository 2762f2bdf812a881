#pragma once

// Fakes for the local video pipeline: a host that answers like a session, and picture tools
// that draw solid colours instead of reading files.

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/CClock.h"
#include "foundation/CScheduler.h"
#include "video/CGWorld.h"
#include "video/IPictureTools.h"
#include "video/IVideoSourceHost.h"

namespace videotest {

class FakeSourceHost : public IVideoSourceHost {
public:
    bool session = true;
    bool viewers = true;
    bool queueFull = false;
    int sendAnswer = 0;
    std::vector<uint32_t> frameSizes;  // what reached the session
    int shown = 0;                     // pictures handed to the previews
    int previewed = 0;                 // of which the main window showed
    uint32_t lastCornerPixel = 0;
    std::vector<uint32_t> sendTicks;  // TickCount() of each frame the session took

    bool HasSession() override { return session; }
    bool HasViewers() override { return viewers; }
    bool FrameQueueIsFull() override { return queueFull; }
    int SendFrame(const uint8_t*, uint32_t size, bool) override {
        frameSizes.push_back(size);
        sendTicks.push_back(TickCount());
        return sendAnswer;
    }
    void LocalPictureReady(CGWorld& picture, bool preview) override {
        ++shown;
        previewed += preview ? 1 : 0;
        lastCornerPixel = picture.Row(0)[0];
    }
};

// Draws any existing file as one colour (named in `colours` by file name, grey otherwise);
// a missing file or one named "damaged*" fails, as an unreadable picture would.
class FakePictureTools : public IPictureTools {
public:
    std::vector<std::string> drawn;  // file names in the order drawn
    struct text_t {
        std::string text;
        int size;
        Point baseline;
    };
    std::vector<text_t> texts;

    bool DrawImageFile(const std::string& path, CGWorld& image, bool) override {
        const std::filesystem::path file(path);
        if (!std::filesystem::is_regular_file(file) ||
            file.filename().string().rfind("damaged", 0) == 0)
            return false;
        drawn.push_back(file.filename().string());
        uint32_t colour = 0xFF808080u;
        for (const auto& [name, value] : colours)
            if (name == file.filename().string())
                colour = value;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                image.Row(y)[x] = colour;
        return true;
    }
    void DrawText(CGWorld&, const std::string& text, int size, Point baseline) override {
        texts.push_back({text, size, baseline});
    }

    std::vector<std::pair<std::string, uint32_t>> colours;
};

// One pass of the main loop `ticks` after the last: the scheduler's rate meters, then the
// source's idle task.
template <class Source>
void Pass(CFakeClock& clock, Source& source, int ticks = 1) {
    clock.AdvanceTicks(ticks);
    CScheduler::Shared().DoRunTasks();
    source.DoSpendTime();
}

}  // namespace videotest
