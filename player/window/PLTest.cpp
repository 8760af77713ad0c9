/*
 * Checks the two windows, the skin pictures and the texts for screen readers against fixed places,
 * colours and sizes. Most tests use a fixture that makes a new main window for each of them and
 * read it through its public members and ControlNamed, mostly without showing it. Skin tests
 * either write small bitmaps to a temporary folder or read the real skin folder beside the
 * program, which must then be in place. The pixel tests tie the drawn art to the tables of
 * indicators and key areas, so a change to one usually needs a change to the other.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>

#include "platform/forms/Picture.h"
#include "player/resources/PLDescription.h"
#include "player/resources/SkinCatalogue.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"
#include "player/window/TransparentWinFace.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtApp.h"

// GoogleTest finds PrintTo through the namespace of its argument, so it must stand where QRect
// does. The macros open Qt's namespace when Qt was built with one and are empty otherwise.
QT_BEGIN_NAMESPACE
// Readable rectangles in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
QT_END_NAMESPACE

namespace vornic {
namespace {

// GoogleTest makes a new fixture object for each test, so a picture or mask set in one test does
// not reach the next.
class PLWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come first: a widget cannot be made before the application object exists.
        test::App();
        pl = std::make_unique<PL>();
    }
    std::unique_ptr<PL> pl;
};

TEST_F(PLWindow, IsABorderlessPanelOf575By234) {
    EXPECT_EQ(pl->size(), QSize(575, 234));
    EXPECT_TRUE(pl->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(pl->windowTitle(), "Vornic");
    EXPECT_FALSE(pl->windowIcon().isNull());
    // QIcon::pixmap may return less than was asked for but does not enlarge, so the full size
    // shows that the icon holds an image at least this large.
    EXPECT_EQ(pl->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
}

TEST_F(PLWindow, EveryControlSitsAtItsPlaceInPixels) {
    // Each rectangle is left, top, width and height in logical pixels, measured from the window's
    // corner. Index -1 stands for a control outside an array.
    struct Case {
        const char* name;
        int index;
        QRect pixels;
        const char* tooltip;
        bool visible;
    } cases[] = {
        {"Image10", -1, {55, 4, 128, 18}, "Menu", true},
        {"Image8", 0, {293, 6, 30, 11}, "Mode I - Space", true},
        {"Image8", 1, {324, 6, 30, 11}, "Mode II - Space", true},
        {"Image7", -1, {368, 7, 21, 9}, "Minimize", true},
        {"Image1", -1, {391, 7, 21, 9}, "Close", true},
        {"Label1", -1, {63, 32, 185, 11}, "", true},
        {"Image2", -1, {251, 32, 20, 11}, "Select Instrument", true},
        {"Label2", -1, {281, 32, 109, 11}, "", true},
        {"Image3", -1, {391, 32, 20, 11}, "Select Chord - Left/Right", true},
        {"mVOL", -1, {59, 50, 76, 18}, "Volume", true},
        {"Sus", -1, {184, 50, 76, 18}, "Sustain", true},
        {"Image9", -1, {311, 53, 30, 11}, "Panic STOP - Esc", true},
        {"Label3", -1, {350, 53, 19, 11}, "", true},
        {"Image5", -1, {371, 53, 20, 11}, "Pitch Down - PgDown", true},
        {"Image6", -1, {391, 53, 20, 11}, "Pitch Up - PgUp", true},
        {"Image4", 0, {68, 76, 20, 11}, "Octave", true},
        {"Image4", 1, {93, 76, 20, 11}, "Octave", true},
        {"Image4", 2, {118, 76, 20, 11}, "Octave", true},
        {"Image4", 3, {143, 76, 20, 11}, "Octave", true},
        {"Image4", 4, {168, 76, 20, 11}, "Octave", true},
        {"Image4", 5, {193, 76, 20, 11}, "Octave", true},
        {"Image4", 6, {218, 76, 20, 11}, "Octave", true},
        {"Image4", 7, {243, 76, 20, 11}, "Octave", true},
        {"Image4", 8, {268, 76, 20, 11}, "Octave", true},
        {"Label4", -1, {296, 76, 102, 11}, "MIDI device", true},
        {"Picture1", -1, {139, 105, 60, 9}, "", true},
        {"List1", -1, {444, 6, 212, 50}, "", false},
        {"List2", -1, {443, 61, 131, 50}, "", false},
    };
    int found = 0;
    for (const Case& c : cases) {
        QWidget* control = pl->ControlNamed(c.name, c.index);
        // ASSERT ends the test here, since the lines below use the pointer.
        ASSERT_NE(control, nullptr) << c.name << c.index;
        ++found;
        EXPECT_EQ(control->geometry(), c.pixels) << c.name << c.index;
        EXPECT_EQ(control->toolTip(), c.tooltip) << c.name << c.index;
        // Asks whether the control would be seen if the window were shown. isVisible would be
        // false for all of them, because the window stays hidden in this test.
        EXPECT_EQ(control->isVisibleTo(pl.get()), c.visible) << c.name << c.index;
    }
    // The named members are those controls.
    EXPECT_EQ(pl->Image10, pl->ControlNamed("Image10"));
    EXPECT_EQ(pl->Image8(1), pl->ControlNamed("Image8", 1));
    EXPECT_EQ(pl->Image4.Count(), 9);
    EXPECT_EQ(pl->Image4(8), pl->ControlNamed("Image4", 8));
    // Nine elements have the indices 0 to 8; one past the end gives null.
    EXPECT_EQ(pl->Image4(9), nullptr);
    for (auto* member :
         {static_cast<QWidget*>(pl->Image7), static_cast<QWidget*>(pl->Image1),
          static_cast<QWidget*>(pl->Image2), static_cast<QWidget*>(pl->Image3),
          static_cast<QWidget*>(pl->Image5), static_cast<QWidget*>(pl->Image6),
          static_cast<QWidget*>(pl->Image9), static_cast<QWidget*>(pl->Label1),
          static_cast<QWidget*>(pl->Label2), static_cast<QWidget*>(pl->Label3),
          static_cast<QWidget*>(pl->Label4), static_cast<QWidget*>(pl->Picture1),
          static_cast<QWidget*>(pl->List1), static_cast<QWidget*>(pl->List2), pl->mVOL, pl->Sus})
        EXPECT_NE(member, nullptr);
    // After the 28 controls come the 30 indicators; nothing else sits on the face.
    EXPECT_EQ(found, 28);
    // 28 controls and 30 indicators make 58 direct children. A control added to the description
    // without a row in the list above is caught here.
    EXPECT_EQ(pl->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 28 + 30);
}

// Thirty keys are two octaves of 12 and six more, C to F: 7 + 7 + 4 = 18 white and 5 + 5 + 2 = 12
// black.
TEST_F(PLWindow, IndicatorsFormAKeyboardFromCToF) {
    // White and black keys have separate lists of left edges, and each list moves on only when a
    // key of its colour comes up.
    const int whiteLeft[] = {152, 171, 192, 212, 232, 252, 272, 292, 312,
                             332, 352, 372, 392, 412, 432, 452, 472, 492};
    const int blackLeft[] = {165, 184, 225, 245, 265, 305, 325, 365, 385, 405, 446, 465};
    int white = 0, black = 0;
    ASSERT_EQ(pl->SD.Count(), 30);
    for (int i = 0; i < 30; ++i) {
        const forms::Shape* sd = pl->SD(i);
        ASSERT_NE(sd, nullptr);
        EXPECT_EQ(sd->Index(), i);
        EXPECT_FALSE(sd->isVisibleTo(pl.get())) << i;
        // An indicator lies over its key, so mouse events have to pass through it to the window.
        EXPECT_TRUE(sd->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Counted from C, the remainders 1, 3, 6, 8 and 10 are the sharps. Key 13 gives 13 % 12 =
        // 1, the C sharp of the second octave.
        const bool isBlack =
            i % 12 == 1 || i % 12 == 3 || i % 12 == 6 || i % 12 == 8 || i % 12 == 10;
        if (isBlack)
            EXPECT_EQ(sd->geometry(), QRect(blackLeft[black++], 140, 4, 47)) << i;
        else
            EXPECT_EQ(sd->geometry(), QRect(whiteLeft[white++], 197, 11, 27)) << i;
        // A held key of either colour is filled, bright against its art.
        EXPECT_EQ(sd->FillColor(), QColor(214, 250, 255)) << i;
        EXPECT_EQ(sd->BorderColor(), QColor(70, 190, 228)) << i;
    }
    // The counters end at the lengths of the two lists, so each left edge was used once.
    EXPECT_EQ(white, 18);
    EXPECT_EQ(black, 12);
}

TEST_F(PLWindow, ASliderPutInItsHostFillsTheSlot) {
    // Made without a parent: being put into the host gives it one, and it is then deleted together
    // with the window.
    auto* slider = new QWidget;
    PL::HostControl(pl->mVOL, slider);
    pl->resize(pl->size());
    pl->show();
    // The layout settles the slider's size once the window is shown and its events are handled, so
    // measuring must wait for this.
    QCoreApplication::processEvents();
    EXPECT_EQ(slider->parentWidget(), pl->mVOL);
    // Translates the slider's own corner into window coordinates. It meets the corner of the slot
    // at (59, 50) only if the host's layout adds no margin.
    EXPECT_EQ(slider->mapTo(pl.get(), QPoint(0, 0)), QPoint(59, 50));
    EXPECT_EQ(slider->size(), QSize(76, 18));
    pl->hide();
}

TEST_F(PLWindow, LabelsAndListsHaveTheirLook) {
    struct Case {
        forms::Label* label;
        const char* caption;
    } cases[] = {{pl->Label1, "Acoustic Piano 1"},
                 {pl->Label2, "note"},
                 {pl->Label3, "0"},
                 {pl->Label4, "MIDI device"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.label->Caption(), c.caption);
        // This is the family that was asked for; the QFontInfo check further down looks at the one
        // really used.
        EXPECT_EQ(c.label->font().family(), "Arial");
        EXPECT_DOUBLE_EQ(c.label->font().pointSizeF(), 6.75);
        // Without a filled background the window's picture shows between the letters.
        EXPECT_FALSE(c.label->autoFillBackground());
    }
    // fontconfig serves "Arial" with its metric twin.
    EXPECT_EQ(QFontInfo(pl->Label1->font()).family(), "Liberation Sans");
    for (forms::ListBox* list : {pl->List1, pl->List2}) {
        EXPECT_EQ(list->palette().color(QPalette::Base), QColor(104, 160, 210));
        EXPECT_EQ(list->palette().color(QPalette::Text), QColor(64, 64, 64));
        EXPECT_DOUBLE_EQ(list->font().pointSizeF(), 6.75);
    }
    // This box receives the keys, so it must accept the focus both by Tab and by a click.
    EXPECT_EQ(pl->Picture1->focusPolicy(), Qt::StrongFocus);
}

// Three buttons share one picture and Image6 has another of the same size. Among the octave
// buttons element 3 alone starts with a different picture, so the others are compared with element
// 0.
TEST_F(PLWindow, BuiltInPicturesSitOnTheirButtons) {
    const QImage roll = pl->Image2->Picture();
    ASSERT_EQ(roll.size(), QSize(20, 11));
    EXPECT_EQ(pl->Image3->Picture(), roll);
    EXPECT_EQ(pl->Image5->Picture(), roll);
    EXPECT_NE(pl->Image6->Picture(), roll);
    EXPECT_EQ(pl->Image6->Picture().size(), QSize(20, 11));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(pl->Image4(i)->Picture().size(), QSize(20, 11));
        if (i != 3) {
            EXPECT_EQ(pl->Image4(i)->Picture(), pl->Image4(0)->Picture()) << i;
        }
    }
    EXPECT_NE(pl->Image4(3)->Picture(), pl->Image4(0)->Picture());
    // These start without a picture, so the window's art shows in their places.
    for (forms::Image* none :
         {pl->Image1, pl->Image7, pl->Image8(0), pl->Image8(1), pl->Image9, pl->Image10})
        EXPECT_FALSE(none->HasPicture());
}

// --- the skin ---

void Write(const QString& path, const QByteArray& bytes) {
    // The destructor flushes and closes the file, so it is complete when the helper returns.
    QFile file(path);
    // A failed ASSERT leaves only this helper: the failure is recorded and the calling test goes
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes the bytes of a bitmap file in one colour, in memory, so that a test can damage them before
// they reach the disk.
QByteArray Bmp(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}

TEST_F(PLWindow, ABadSkinFileLeavesThePreviousPicture) {
    QTemporaryDir skin;
    const QByteArray good = Bmp(20, 11, qRgb(1, 2, 3));
    QByteArray absurd = good;
    // A bitmap keeps its width at offset 18 as four bytes, lowest first. Overwriting three of them
    // turns 20 into 0x007f7f7f, which is 8355711 pixels, while the rest of the header still looks
    // sound.
    absurd[18] = absurd[19] = absurd[20] = '\x7f';  // width far beyond any screen
    Write(skin.filePath("good.bmp"), good);
    // Half of the bytes still hold the whole header, so the file promises rows that are not there.
    Write(skin.filePath("truncated.bmp"), good.left(good.size() / 2));
    Write(skin.filePath("text.bmp"), "not a bitmap");
    Write(skin.filePath("absurd.bmp"), absurd);
    // A folder with a bitmap's name: the path exists but cannot be read as a file.
    QDir(skin.path()).mkdir("folder.bmp");

    const QImage builtIn = pl->Image2->Picture();
    for (const char* bad :
         {"missing.bmp", "truncated.bmp", "text.bmp", "absurd.bmp", "folder.bmp", ""}) {
        // A new capture for each name, so the expected single warning belongs to this load alone.
        test::LogCapture log;
        EXPECT_FALSE(LoadSkinPicture(pl->Image2, bad, skin.path())) << bad;
        EXPECT_EQ(pl->Image2->Picture(), builtIn) << bad;
        EXPECT_EQ(log.Warnings("vornic.skin", "could not load the skin picture"), 1) << bad;
    }
    ASSERT_TRUE(LoadSkinPicture(pl->Image2, "good.bmp", skin.path()));
    const QImage loaded = pl->Image2->Picture();
    EXPECT_EQ(loaded.pixel(0, 0), qRgb(1, 2, 3));
    // The same failures once more, now with a loaded picture to keep in place of the built-in one.
    for (const char* bad : {"missing.bmp", "truncated.bmp", "text.bmp", "absurd.bmp"}) {
        EXPECT_FALSE(LoadSkinPicture(pl->Image2, bad, skin.path()));
        EXPECT_EQ(pl->Image2->Picture(), loaded) << bad;
    }

    // The window's background the same way.
    EXPECT_FALSE(LoadSkinPicture(pl.get(), "truncated.bmp", skin.path()));
    // The window had no picture before the failed load, so it has none after it either.
    EXPECT_FALSE(pl->HasPicture());
    EXPECT_TRUE(LoadSkinPicture(pl.get(), "good.bmp", skin.path()));
    EXPECT_FALSE(LoadSkinPicture(pl.get(), "absurd.bmp", skin.path()));
    EXPECT_EQ(pl->Picture().pixel(0, 0), qRgb(1, 2, 3));
    // The cast chooses the overload for a control; a bare nullptr would fit the one for the window
    // just as well and not compile.
    EXPECT_FALSE(LoadSkinPicture(static_cast<forms::Image*>(nullptr), "good.bmp", skin.path()));
}

TEST_F(PLWindow, ClearingAPictureShowsTheArtAgainAndKeepsTheHotSpot) {
    // Without a folder argument the picture comes from the real skin folder.
    ASSERT_TRUE(LoadSkinPicture(pl->Image9, "stopd.bmp"));
    EXPECT_TRUE(pl->Image9->HasPicture());
    ClearPicture(pl->Image9);
    EXPECT_FALSE(pl->Image9->HasPicture());
    // The control keeps its full 30 by 11 pixels without a picture, so it can still be clicked.
    EXPECT_EQ(pl->Image9->geometry(), QRect(311, 53, 30, 11));
    ClearPicture(nullptr);  // nothing to clear: nothing happens
}

TEST_F(PLWindow, TheSkinFolderHoldsTheWholeCatalogueAtItsSizes) {
    EXPECT_EQ(SkinFolder(), QCoreApplication::applicationDirPath() + "/skin");
    int files = 0;
    for (const auto& file : resources::SkinCatalogue()) {
        const auto picture = forms::LoadPicture(SkinFolder() + "/" + file.name);
        // The optional must hold a picture before its size can be read, hence ASSERT.
        ASSERT_TRUE(picture.has_value()) << file.name;
        EXPECT_EQ(picture->size(), QSize(file.width, file.height)) << file.name;
        ++files;
    }
    // A fixed count, because an empty or shortened catalogue would pass the loop above without
    // complaint.
    EXPECT_EQ(files, 17);
    // Every state of a button looks different from the others it switches between.
    const auto pic = [](const char* name) {
        return *forms::LoadPicture(SkinFolder() + "/" + name);
    };
    // A null fills the unused place and ends the loops early. Within a group each pair is compared
    // once: 0 with 1, 0 with 2 and 1 with 2.
    const char* const groups[][3] = {{"roll.bmp", "roll_.bmp", nullptr},
                                     {"rollu.bmp", "rollu_.bmp", nullptr},
                                     {"but.bmp", "but_.bmp", "butl.bmp"},
                                     {"bI.bmp", "bId.bmp", "bI_.bmp"},
                                     {"bII.bmp", "bIId.bmp", "bII_.bmp"}};
    for (const auto& group : groups)
        for (int a = 0; a < 3 && group[a]; ++a)
            for (int b = a + 1; b < 3 && group[b]; ++b)
                EXPECT_NE(pic(group[a]), pic(group[b])) << group[a] << " " << group[b];
}

TEST_F(PLWindow, BesideEachSkinFileLiesItsPictureAtTwiceTheSize) {
    for (const auto& file : resources::SkinCatalogue()) {
        const QString name = QString::fromLatin1(file.name).replace(".bmp", "@2x.bmp");
        const auto picture = forms::LoadPicture(SkinFolder() + "/" + name);
        ASSERT_TRUE(picture.has_value()) << name.toStdString();
        // A catalogue entry of 20 by 11 needs a companion of exactly 40 by 22 pixels.
        EXPECT_EQ(picture->size(), QSize(file.width, file.height) * 2) << name.toStdString();
    }
    // The finer face cuts the same outline as the face: the window's mask is one.
    const QImage face = *forms::LoadPicture(SkinFolder() + "/main.bmp");
    QImage fine = *forms::LoadPicture(SkinFolder() + "/main@2x.bmp");
    // The ratio tells that two pixels make one logical one. It must be set before the region is
    // made, so that both outlines are measured in the same units.
    fine.setDevicePixelRatio(2);
    const QRgb key = qRgb(255, 0, 255);
    // The operator keeps the points that lie in just one of the two regions, so an empty result
    // means equal outlines.
    EXPECT_TRUE((*MakeWindowRegion(face, key) ^ *MakeWindowRegion(fine, key)).isEmpty());
    // And no key colour shows inside it.
    for (int y = 0; y < fine.height(); ++y) {
        for (int x = 0; x < fine.width(); ++x) {
            // Four fine pixels cover one pixel of the face: (5, 3) belongs to (2, 1). The mask
            // removes the alpha byte, so only the colours are compared.
            if ((face.pixel(x / 2, y / 2) & RGB_MASK) != (key & RGB_MASK)) {
                ASSERT_NE(fine.pixel(x, y) & RGB_MASK, key & RGB_MASK) << x << "," << y;
            }
        }
    }
}

// Its own process (each test case runs in one): the scale factor holds from the start.
TEST(DenserScreen, TakesThePictureAtTwiceTheSizeWhenTheSkinHasIt) {
    // Qt reads the scale factor when the application is made. If another test has made one in this
    // process, setting it now would come too late.
    if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own";
    qputenv("QT_SCALE_FACTOR", "2");
    test::App();
    forms::Image image(nullptr);
    // Everything below depends on the factor having taken effect, so the test stops here if it has
    // not.
    ASSERT_EQ(image.devicePixelRatioF(), 2);
    QTemporaryDir skin;
    Write(skin.filePath("plain.bmp"), Bmp(20, 11, qRgb(1, 2, 3)));
    Write(skin.filePath("both.bmp"), Bmp(20, 11, qRgb(1, 2, 3)));
    // The two files differ in colour, which shows later which of them was taken.
    Write(skin.filePath("both@2x.bmp"), Bmp(40, 22, qRgb(4, 5, 6)));
    Write(skin.filePath("odd.bmp"), Bmp(20, 11, qRgb(1, 2, 3)));
    // 41 pixels are 20.5 logical ones, so the plain file is expected to be used here.
    Write(skin.filePath("odd@2x.bmp"), Bmp(41, 22, qRgb(4, 5, 6)));
    struct Case {
        const char* file;
        QRgb colour;
        qreal ratio;
    } cases[] = {{"both.bmp", qRgb(4, 5, 6), 2},
                 {"plain.bmp", qRgb(1, 2, 3), 1},
                 // A picture of no whole logical size is not a picture at twice the size.
                 {"odd.bmp", qRgb(1, 2, 3), 1}};
    // All cases load into the same control, so the second must also bring the ratio back from 2 to
    // 1.
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadSkinPicture(&image, c.file, skin.path())) << c.file;
        EXPECT_EQ(image.Picture().pixel(0, 0), c.colour) << c.file;
        EXPECT_EQ(image.Picture().devicePixelRatio(), c.ratio) << c.file;
        // Either way the control is as large as the picture in logical pixels.
        EXPECT_EQ(image.size(), QSize(20, 11)) << c.file;
    }
}

// Makes the region from the picture's key colour, sets it on the window and then compares the
// window's mask with the picture pixel by pixel.
TEST_F(PLWindow, TheOutlineFollowsMainBmp) {
    ASSERT_TRUE(LoadSkinPicture(pl.get(), "main.bmp"));
    const QImage face = pl->Picture();
    const auto region = MakeWindowRegion(face, qRgb(255, 0, 255));
    ASSERT_TRUE(region.has_value());
    pl->SetWindowRegion(region);
    const QRegion mask = pl->mask();
    int cut = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
            // The key colour, full red and blue without green, compared without the alpha byte.
            const bool key = (face.pixel(x, y) & RGB_MASK) == 0xFF00FF;
            cut += key;
            ASSERT_EQ(mask.contains(QPoint(x, y)), !key) << x << "," << y;
        }
    // A shaped outline: the corners are cut, the face is not.
    EXPECT_GT(cut, 4 * 20);
    // In a window of 575 by 234 the last column is 574 and the last row 233.
    for (QPoint corner : {QPoint(0, 0), QPoint(574, 0), QPoint(0, 233), QPoint(574, 233)})
        EXPECT_FALSE(mask.contains(corner));
    // Every control and indicator lies on the face.
    for (QWidget* child : pl->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The lists are hidden and left out. The indicators are hidden too but light up over the
        // face, so they are let in by their name.
        if (child->isVisibleTo(pl.get()) || child->objectName().startsWith("SD")) {
            EXPECT_TRUE(mask.contains(child->geometry())) << child->objectName().toStdString();
        }
    }
}

TEST_F(PLWindow, TheKeyboardArtLinesUpWithTheIndicators) {
    ASSERT_TRUE(LoadSkinPicture(pl.get(), "main.bmp"));
    const QImage face = pl->Picture();
    for (const forms::Shape* sd : pl->SD) {
        // QRect's right and bottom are the last column and row inside it. The columns are read
        // from edge to edge, the rows without the first and last: a white indicator at top 197
        // with height 27 is read at 198, 201 and so on to 222.
        const QRect r = sd->geometry();
        const bool black = resources::IsBlackKey(sd->Index());
        // Inside an indicator the art is one key: light across a white key's indicator, dark
        // down a black key's; a key edge or a neighbouring key would break the run.
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top() + 1; y < r.bottom(); y += 3) {
                // A grey value runs from 0 to 255. The limits leave a gap, so an art colour
                // between 70 and 90 passes for neither kind of key.
                const int grey = qGray(face.pixel(x, y));
                if (black) {
                    EXPECT_LT(grey, 70) << "SD(" << sd->Index() << ") at " << x << "," << y;
                } else {
                    EXPECT_GT(grey, 90) << "SD(" << sd->Index() << ") at " << x << "," << y;
                }
            }
    }
}

// A click finds the key that the art draws under the pointer: inside every key's area the art
// is that key's colour, and the areas' edges are the art's key edges (a column further in is the
// key, a column further out its neighbour or the bed).
TEST_F(PLWindow, TheKeyAreasAreTheKeysOfTheArt) {
    ASSERT_TRUE(LoadSkinPicture(pl.get(), "main.bmp"));
    const QImage face = pl->Picture();
    // Key areas are in twips and the picture in pixels, 15 twips to a pixel: x = 2360 falls in
    // column 157.
    auto grey = [&](float x, float y) { return qGray(face.pixel(int(x / 15), int(y / 15))); };
    for (const resources::KeyArea& a : resources::PLKeyAreas()) {
        SCOPED_TRACE(a.index);
        const float midX = a.left + a.width / 2;
        // A black key is sampled at half its height, a white one 120 twips (8 pixels) above its
        // lower end, where no black key covers it.
        const float lowY = a.blackKey ? a.top + a.height / 2 : a.top + a.height - 120;
        if (a.blackKey) {
            EXPECT_LT(grey(midX, lowY), 70);
        } else {
            EXPECT_GT(grey(midX, lowY), 90);
            // The samples lie 2 pixels in from the left edge and, below, 3 pixels in from the
            // right one, so an area drawn too wide meets the dark edge between keys.
            EXPECT_GT(grey(a.left + 30, lowY), 90) << "left edge";
            EXPECT_GT(grey(a.left + a.width - 45, lowY), 90) << "right edge";
        }
        // The lookup must give back the same key for the point whose colour was just checked.
        EXPECT_EQ(resources::KeyAt(midX, lowY), a.index);
    }
    // Between the keys and the rest of the face.
    EXPECT_EQ(resources::KeyAt(100, 100), -1);
    // 2360 twips is column 157, within the first key's indicator (152 to 162), so only the height
    // puts these points off the keys: 1900 is row 126 and 3420 is row 228.
    EXPECT_EQ(resources::KeyAt(2280 + 80, 1900), -1) << "just above the key bed";
    EXPECT_EQ(resources::KeyAt(2280 + 80, 3420), -1) << "just below it";
    // A black key lies over its white neighbours.
    const auto& cSharp = resources::PLKeyAreas()[1];
    // Three points at one height near the top: 10 twips inside the black key find it, 10 twips
    // beyond its left side find key 0, and 10 beyond its right side key 2. Where areas overlap,
    // the black key must win.
    EXPECT_EQ(resources::KeyAt(cSharp.left + 10, cSharp.top + 10), 1);
    EXPECT_EQ(resources::KeyAt(cSharp.left - 10, cSharp.top + 10), 0);
    EXPECT_EQ(resources::KeyAt(cSharp.left + cSharp.width + 10, cSharp.top + 10), 2);
}

}  // namespace
}  // namespace vornic

namespace vornic {
namespace {

// Every object under `a` that a screen reader meets says what it is and its name.
void ExpectNamed(QAccessibleInterface* a, const std::string& path) {
    // Goes down depth first; the path gathers the names on the way, so a failure message tells
    // where the unnamed object sits.
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* child = a->child(i);
        ASSERT_NE(child, nullptr) << path;
        const std::string here = path + "/" + child->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << here;
        // Client is the role Qt gives a plain widget that was assigned none, so a screen reader
        // could not tell what the object is.
        EXPECT_NE(child->role(), QAccessible::Client) << here;
        ExpectNamed(child, here);
    }
}

TEST(AboutWindow, SaysWhatEachOfItsControlsIs) {
    // This test has no fixture, so it starts the application itself before making the window.
    test::App();
    Mnu about(QStringLiteral("maker@example.org"));
    // Qt makes the interface on the first request and keeps it, so it is not deleted here.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&about);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), "About");
    ExpectNamed(window, "About");
    EXPECT_GE(window->childCount(), 4);  // the header, two texts, the button; no rules
}

}  // namespace
}  // namespace vornic
