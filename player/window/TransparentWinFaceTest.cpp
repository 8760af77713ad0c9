/*
 * Checks MakeWindowRegion against regions obtained in other ways. Small pictures are written as
 * rows of text, which Picture turns into pixels and Expected into the region that should remain.
 * Random pictures are instead compared with ByTheBook, a slower method that subtracts key runs
 * from the full rectangle. Same does the comparing for both.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <random>

#include "platform/forms/Picture.h"
#include "player/resources/PLDescription.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/TransparentWinFace.h"

namespace vornic {
namespace {

constexpr QRgb kKey = qRgb(255, 0, 255);
constexpr QRgb kInk = qRgb(30, 40, 50);

// A picture from rows of text: '#' a key-coloured pixel, '~' RGB(254,0,255), others plain ink.
QImage Picture(std::initializer_list<const char*> rows) {
    // The first row sets the width for all, so no later row may be shorter than it.
    const int w = static_cast<int>(std::strlen(*rows.begin()));
    QImage image(w, static_cast<int>(rows.size()), QImage::Format_RGB32);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, row[x] == '#' ? kKey : row[x] == '~' ? qRgb(254, 0, 255) : kInk);
        ++y;
    }
    return image;
}

// The same rows as the region should hold them: '.' inside, anything else outside.
QRegion Expected(std::initializer_list<const char*> rows) {
    // Only '#' is left out, so '~' counts as inside: it differs from the key by one step of red.
    QRegion region;
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x)
            if (row[x] != '#') region += QRect(x, y, 1, 1);
        ++y;
    }
    return region;
}

bool Same(const QRegion& a, const QRegion& b) {
    // The exclusive-or holds the pixels found in just one of the two, so the regions match however
    // each is split into rectangles.
    return (a ^ b).isEmpty();
}

// The last case walks through the merging of bands: the first three rows share the run from 1 to 3
// and become one rectangle three rows high, the full row starts a new band, and the fifth row
// starts another because it is compared only with the row directly above.
TEST(MakeWindowRegion, CutsEveryRunOfTheExactKeyColour) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> rows;
    } cases[] = {
        {"no key pixel: the full rectangle", {"....", "....", "...."}},
        {"all key pixels: empty", {"####", "####"}},
        {"run from column 0", {"##..", "#..."}},
        {"run to the right edge", {"..##", "...#"}},
        {"two runs split by one pixel that stays", {"##.##", ".#.#."}},
        {"RGB(254,0,255) is not the key", {"~~##", "#~~#"}},
        {"one pixel", {"#"}},
        {"a single row", {"#.#.#.##"}},
        {"rows alike and rows not", {"#..#", "#..#", "#..#", "....", "#..#"}},
    };
    for (const Case& c : cases) {
        const auto region = MakeWindowRegion(Picture(c.rows), kKey);
        // Stops here when nothing came back, since the next line dereferences the result.
        ASSERT_TRUE(region.has_value()) << c.what;
        EXPECT_TRUE(Same(*region, Expected(c.rows))) << c.what;
    }
}

TEST(MakeWindowRegion, NoBitmapGivesAnEmptyRegion) {
    const auto region = MakeWindowRegion(QImage(), kKey);
    // A null picture is a valid input with an empty answer, distinct from the missing value that
    // reports unreadable pixels.
    ASSERT_TRUE(region.has_value());
    EXPECT_TRUE(region->isEmpty());
}

TEST(MakeWindowRegion, IgnoresAlphaAndReadsOtherFormats) {
    QImage argb(3, 1, QImage::Format_ARGB32);
    // Fully transparent, yet still cut, because the comparison masks alpha out. Only column 2
    // remains.
    argb.setPixel(0, 0, qRgba(255, 0, 255, 0));
    argb.setPixel(1, 0, qRgba(255, 0, 255, 255));
    argb.setPixel(2, 0, qRgba(1, 2, 3, 255));
    EXPECT_TRUE(Same(*MakeWindowRegion(argb, kKey), QRegion(2, 0, 1, 1)));
    // This format is converted to RGB32 before it is read, whereas the ARGB32 picture above is
    // read directly.
    const QImage rgb888 = Picture({"#..#"}).convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(Same(*MakeWindowRegion(rgb888, kKey), QRegion(1, 0, 2, 1)));
}

TEST(MakeWindowRegion, APictureDrawnAtTwiceTheSizeCutsTheSameLogicalPixels) {
    // Each logical pixel a 2 x 2 block; a block is cut only when all four are the key colour.
    QImage fine = Picture({
        "####..##",
        "####..#.",
        "..##....",
        "..##....",
    });
    // The ratio is what triggers the reduction to logical pixels; without it the 8 x 4 picture
    // would be cut pixel by pixel.
    fine.setDevicePixelRatio(2);
    const auto region = MakeWindowRegion(fine, kKey);
    ASSERT_TRUE(region.has_value());
    EXPECT_TRUE(Same(*region, Expected({"##..", ".#.."}))) << "the last block keeps one ink pixel";
    // The size is in logical pixels, 4 x 2 and not 8 x 4.
    EXPECT_EQ(region->boundingRect(), QRect(0, 0, 4, 2));
}

// The rows read one pixel at a time, each run subtracted from the whole rectangle.
QRegion ByTheBook(const QImage& picture, QRgb key) {
    QRegion region(0, 0, picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        int x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && (picture.pixel(x, y) & RGB_MASK) != (key & RGB_MASK)) ++x;
            if (x == picture.width()) break;
            const int x0 = x;
            while (x < picture.width() && (picture.pixel(x, y) & RGB_MASK) == (key & RGB_MASK)) ++x;
            region -= QRect(x0, y, x - x0, 1);
            // The key run ended at x, so that pixel is either ink or past the edge and needs no
            // second look. In "#.##" the first run ends at 1, the scan resumes at 2, and columns 2
            // and 3 go as one run.
            ++x;
        }
    }
    return region;
}

TEST(MakeWindowRegion, AgreesWithThePixelByPixelMethodOnRandomPictures) {
    // The fixed seed lets a failing round be met again on the next run of the same build.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        QImage picture(1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 30),
                       QImage::Format_RGB32);
        // From 0, a picture with no key pixel, up to 99, nearly all key.
        const int keyShare = static_cast<int>(random() % 100);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, static_cast<int>(random() % 100) < keyShare ? kKey : kInk);
        // Copied rows exercise the merging of equal bands.
        if (picture.height() > 3)
            for (int y = 1; y < picture.height(); y += 2)
                std::memcpy(picture.scanLine(y), picture.constScanLine(y - 1),
                            static_cast<size_t>(picture.bytesPerLine()));
        EXPECT_TRUE(Same(*MakeWindowRegion(picture, kKey), ByTheBook(picture, kKey))) << round;
    }
}

}  // namespace
}  // namespace vornic
