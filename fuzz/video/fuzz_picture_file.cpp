// Any bytes as a picture file, drawn fitted and stretched into a small video picture through
// Qt's image readers (the still-picture source and the flag and overlay pictures use them).
#include <unistd.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "video/CGWorld.h"
#include "video/pictures/CQtPictureTools.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz_picture_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_picture_file";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(argc, argv);
    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    CGWorld image(MakeRect(0, 0, 24, 32));
    QtPictureTools().DrawImageFile(ScratchFile(), image, true);
    QtPictureTools().DrawImageFile(ScratchFile(), image, false);
    return 0;
}
