// Picture files and text through Qt's readers, drawn into video pictures; malformed files are
// refused without harm.
#include "video/pictures/CQtPictureTools.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <fstream>

#include "tests/support/TempFolder.h"

namespace {

// Text drawing needs the application object.
class GuiEnvironment : public testing::Environment {
public:
    // The variables are static so that the application object, and the `argc` and `argv` it keeps
    // referring to, live for the rest of the run. The application is constructed only once,
    // however often SetUp runs.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "video_pictures_QtPictureTools";
        static char* argv[] = {name, nullptr};
        static QGuiApplication application(argc, argv);
    }
};
// Registered during static initialisation, so the environment's SetUp runs before any test that
// draws text.
const auto* const kGui = testing::AddGlobalTestEnvironment(new GuiEnvironment);

// A 40 × 20 red picture with a blue right half, saved in `format`.
std::string SavePicture(const TempFolder& folder, const char* format) {
    // Left half (x below 20) pure red, right half pure blue, which is what the thresholds in the
    // tests look for.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    const std::string path = folder.File(std::string("picture.") + format);
    // Quality 100 keeps lossy formats such as jpg and webp close enough to pure red and blue for
    // the thresholds above 200 to hold.
    EXPECT_TRUE(picture.save(QString::fromStdString(path), format, 100));
    return path;
}

int Red(uint32_t pixel) {
    return int((pixel >> 16) & 0xFF);
}
int Blue(uint32_t pixel) {
    return int(pixel & 0xFF);
}

// Stretched onto 80 × 80, the 2:1 picture fills everything: (10, row 2) falls in the red half and
// (70, row 77) in the blue half. Fitted, it becomes an 80 × 40 band on rows 20 to 60, so rows 5
// and 75 must keep the green they were erased to, and row 40 must be red.
TEST(QtPictureTools, ReadsEveryCommonFormatFittedOrStretched) {
    TempFolder folder;
    for (const char* format : {"png", "jpg", "bmp", "webp", "tiff"}) {
        SCOPED_TRACE(format);
        const std::string path = SavePicture(folder, format);
        // Stretched over 80 × 80: left half red, right half blue, top to bottom.
        CGWorld stretched(MakeRect(0, 0, 80, 80));
        ASSERT_TRUE(QtPictureTools().DrawImageFile(path, stretched, false));
        EXPECT_GT(Red(stretched.Row(2)[10]), 200);
        EXPECT_GT(Blue(stretched.Row(77)[70]), 200);
        // Fitted: a band 80 × 40 in the middle; the rows above keep what was there.
        CGWorld fitted(MakeRect(0, 0, 80, 80));
        fitted.Erase(RGBColor{0, 0xFFFF, 0}, kWhite);
        ASSERT_TRUE(QtPictureTools().DrawImageFile(path, fitted, true));
        EXPECT_EQ(fitted.Row(5)[40] & 0xFFFFFF, 0x00FF00u);
        EXPECT_GT(Red(fitted.Row(40)[10]), 200);
        EXPECT_EQ(fitted.Row(75)[40] & 0xFFFFFF, 0x00FF00u);
    }
}

// Each malformed byte string is written under a `.png` name and must be refused. After that come a
// missing file, a folder and a Qt resource path, all of which must be refused as well.
TEST(QtPictureTools, RefusesWhatIsNoPicture) {
    TempFolder folder;
    const std::string png = SavePicture(folder, "png");
    std::ifstream in(png, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a picture\n"},
        {"cut", whole.substr(0, whole.size() / 3)},
        {"header only", whole.substr(0, 8)},
        // A PNG header claiming 100000 × 100000 pixels.
        {"too large",
         std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0",
                     29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string(c.name) + ".png");
        std::ofstream(path, std::ios::binary) << c.bytes;
        CGWorld image(MakeRect(0, 0, 30, 30));
        image.Erase(RGBColor{0, 0xFFFF, 0}, kWhite);
        EXPECT_FALSE(QtPictureTools().DrawImageFile(path, image, true));
    }
    CGWorld image(MakeRect(0, 0, 30, 30));
    EXPECT_FALSE(QtPictureTools().DrawImageFile(folder.File("missing.png"), image, true));
    EXPECT_FALSE(QtPictureTools().DrawImageFile(folder.Path(), image, true));
    EXPECT_FALSE(QtPictureTools().DrawImageFile(":/qt-project.org/qmessagebox/images/qtlogo-64.png",
                                                image, true));
}

// White text is drawn with its baseline at row 50, starting 4 pixels in, onto a black picture.
// Pure-white pixels are counted separately on and above the baseline and below it.
TEST(QtPictureTools, BannerTextIsWhiteOnTheBaseline) {
    CGWorld image(MakeRect(0, 0, 60, 160));
    image.Erase(RGBColor{0, 0, 0}, kWhite);
    QtPictureTools().DrawText(image, "Zorvi éé", 20, Point{50, 4});
    int white = 0;
    int below = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x)
            if ((image.Row(y)[x] & 0xFFFFFF) == 0xFFFFFF)
                (y <= 50 ? white : below) += 1;
    EXPECT_GT(white, 50);
    EXPECT_LT(below, 10);  // only the accent-free baseline's descenders, if any
}

}  // namespace
