/*
 * Exercises the forms layer against a live Qt application: twip conversion, bitmap loading, form
 * activation and unloading, controls and menus. The fixture brings up the application first,
 * because widgets cannot exist without one. Tests connect lambdas that count or record signals,
 * then drive the objects by direct calls or by sendEvent, which delivers before it returns. Where
 * a result depends on the window system handing over the focus, WaitUntil pumps events for a
 * while, and the assertion after it decides.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Picture.h"
#include "platform/forms/Pump.h"
#include "platform/forms/Twips.h"
#include "tests/support/QtApp.h"

namespace vornic::forms {
namespace {

// Gives up silently after 200 rounds of 5 ms sleep, about a second plus the time the handlers
// take, so the caller must check the condition again afterwards. The condition is tested before
// the first pump: one that already holds costs no wait.
void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        DoEvents();
        QThread::msleep(5);
    }
}

class Forms : public ::testing::Test {
  protected:
    void SetUp() override { test::App(); }
};

TEST_F(Forms, TwipsFollowTheScreensDpi) {
    // The pixel numbers below hold only at 15 twips per pixel, so any other ratio ends the test
    // here instead of failing line by line.
    ASSERT_EQ(TwipsPerPixelX(), 15.0f);  // the offscreen screen reports 96 dpi
    EXPECT_EQ(TwipsToPixelsX(8625), 575);
    EXPECT_EQ(TwipsToPixelsY(3510), 234);
    EXPECT_EQ(PixelsToTwipsX(76), 1140.0f);
    QWidget parent;
    QWidget child(&parent);
    // 885 / 15 = 59, 750 / 15 = 50, 1140 / 15 = 76 and 270 / 15 = 18. Since all four are whole
    // multiples of 15, the way back through TwipsGeometry returns the same numbers; other values
    // would come back rounded to a pixel.
    PlaceInTwips(child, {885, 750, 1140, 270});
    EXPECT_EQ(child.geometry(), QRect(59, 50, 76, 18));
    const TwipsRect back = TwipsGeometry(child);
    EXPECT_EQ(back.left, 885);
    EXPECT_EQ(back.height, 270);
}

// --- bitmaps ---

QByteArray Bmp24(int width, int height) {
    // Qt writes a 32-bit image as a BMP with 24 bits per pixel, so the 20 x 11 picture used below
    // has rows of 60 bytes and 660 bytes of pixels.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}

// Overwrites four bytes in place, lowest byte first as BMP headers store numbers; -20 becomes EC
// FF FF FF. The array must already reach at + 3.
void Put32(QByteArray& data, int at, int32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST_F(Forms, LoadPictureReadsBitmapsAndRefusesBadFiles) {
    QTemporaryDir dir;
    const QByteArray good = Bmp24(20, 11);
    // The copy shares its bytes with `good` until the first write detaches it, so patching it
    // leaves `good` intact.
    QByteArray absurd = good;
    // Both sides lie far above kMaxPictureSide, so the header check refuses the file before any
    // memory is asked for the pixels.
    Put32(absurd, 18, 1'000'000);  // width
    Put32(absurd, 22, 1'000'000);  // height
    QByteArray negativeWidth = good;
    Put32(negativeWidth, 18, -20);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&b, "PNG");
    }
    // The refused files fail at different checks: too few bytes for any header (empty), no "BM" at
    // the start (text, PNG), an info header that runs past the end (30 bytes), pixel rows that do
    // (40 bytes cut off), and sides out of range.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"good.bmp", good, true},
        {"truncated.bmp", good.left(good.size() - 40), false},
        {"header-only.bmp", good.left(30), false},
        {"empty.bmp", QByteArray(), false},
        {"text.bmp", QByteArray("this is not a picture at all, just some words"), false},
        {"png.bmp", png, false},
        {"absurd.bmp", absurd, false},
        {"negative-width.bmp", negativeWidth, false},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closing flushes the bytes to disk; LoadPicture opens the file anew by its name and would
        // otherwise find it short.
        f.close();
        const auto picture = LoadPicture(f.fileName());
        EXPECT_EQ(picture.has_value(), c.loads) << c.name;
        if (picture) {
            EXPECT_EQ(picture->size(), QSize(20, 11));
        }
    }
    EXPECT_FALSE(LoadPicture(dir.filePath("missing.bmp")));
    EXPECT_FALSE(LoadPicture(dir.path()));  // a folder
}

// --- forms ---

TEST_F(Forms, LoadRunsOnceAndActivateOnlyAfterAnotherOwnWindow) {
    Form main, other;
    int loads = 0, activations = 0, otherActivations = 0;
    // Connected before LoadForm, since a Load raised earlier would go uncounted.
    QObject::connect(&main, &Form::Load, [&] { ++loads; });
    QObject::connect(&main, &Form::Activate, [&] { ++activations; });
    QObject::connect(&other, &Form::Activate, [&] { ++otherActivations; });
    main.resize(100, 100);
    other.resize(100, 100);

    main.LoadForm();
    EXPECT_EQ(loads, 1);
    // Showing a form that is already loaded must not raise Load a second time.
    main.ShowForm();
    EXPECT_EQ(loads, 1);
    WaitUntil([&] { return activations == 1; });
    EXPECT_EQ(activations, 1);

    // The second form has to be activated first: only a switch between two windows of the program
    // makes the return to `main` count as a new activation.
    other.ShowForm();
    WaitUntil([&] { return otherActivations == 1; });
    main.activateWindow();
    WaitUntil([&] { return activations == 2; });
    EXPECT_EQ(activations, 2) << "back from another window of the program";

    // Focus leaving the program and coming back to the same window is no activation.
    // (The focus change is announced the way the platform announces it.)
    emit qGuiApp->focusWindowChanged(nullptr);
    // A count of 3 here would mean that a trip to another program was taken for a switch between
    // own windows.
    emit qGuiApp->focusWindowChanged(main.windowHandle());
    EXPECT_EQ(activations, 2);
}

TEST_F(Forms, ShowFormActivatesAtOnceWithoutWaitingForTheFocus) {
    Form main;
    main.resize(100, 100);
    int activations = 0;
    QObject::connect(&main, &Form::Activate, [&] { ++activations; });
    // The desktop hands over the focus later, or never: the first activation may not wait.
    main.ShowForm();
    // No events are pumped between ShowForm and this check, so only an Activate raised inside the
    // call itself can satisfy it.
    EXPECT_EQ(activations, 1);
    WaitUntil([&] { return QGuiApplication::focusWindow() == main.windowHandle(); });
    // Without the focus having really arrived, the last check would pass without proving anything,
    // hence the ASSERT.
    ASSERT_EQ(QGuiApplication::focusWindow(), main.windowHandle());
    EXPECT_EQ(activations, 1) << "the focus that follows is part of the same activation";
}

TEST_F(Forms, ShowModalReturnsWhenHiddenAndRaisesActivateOnTheOwner) {
    Form owner, dialog;
    owner.resize(100, 100);
    dialog.resize(50, 50);
    int ownerActivations = 0;
    QObject::connect(&owner, &Form::Activate, [&] { ++ownerActivations; });
    owner.ShowForm();
    WaitUntil([&] { return ownerActivations == 1; });
    bool dialogWasModal = false;
    QObject::connect(&dialog, &Form::Activate, [&] {
        // Read while the dialog is up, because once it is hidden it is no longer the active modal
        // widget.
        dialogWasModal = QApplication::activeModalWidget() == &dialog;
        // ShowModal blocks, so the dialog has to be closed from inside. The zero timer lets the
        // Activate handler return first and hides the dialog on the next turn of the event loop.
        QTimer::singleShot(0, &dialog, [&] { dialog.hide(); });
    });
    dialog.ShowModal(&owner);
    EXPECT_TRUE(dialogWasModal);
    EXPECT_FALSE(dialog.isVisible());
    // The owner's first activation came from ShowForm; the second must follow from the dialog's
    // closing, with no call on the owner.
    WaitUntil([&] { return ownerActivations == 2; });
    EXPECT_EQ(ownerActivations, 2);
}

TEST_F(Forms, QueryUnloadCanRefuseAndTellsTheReason) {
    Form form;
    form.ShowForm();
    bool refuse = true;
    int reason = -1;
    // `cancel` is a reference: the handler's answer counts because it runs during the emission,
    // before the form reads the value back.
    QObject::connect(&form, &Form::QueryUnload, [&](bool& cancel, int mode) {
        cancel = refuse;
        reason = mode;
    });
    // Refused, so the form stays visible, yet the reason has already been passed on.
    form.UnloadForm();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(reason, static_cast<int>(UnloadMode::FormCode));
    refuse = false;
    // close() is the path a click on the window's close button takes, so the same handler must now
    // see the other reason.
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(reason, static_cast<int>(UnloadMode::FormControlMenu));
}

TEST_F(Forms, EmptyRegionHidesEverythingAndNoRegionKeepsTheRectangle) {
    Form form;
    form.resize(40, 30);
    // An empty region is still a region and shows nothing, whereas nullopt at the end of the test
    // takes the region away and the mask with it.
    form.SetWindowRegion(QRegion());
    EXPECT_TRUE(form.WindowRegion().has_value());
    EXPECT_FALSE(form.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(form.mask().isEmpty());  // Qt would read an empty mask as none
    form.SetWindowRegion(QRegion(0, 0, 10, 10));
    EXPECT_EQ(form.mask(), QRegion(0, 0, 10, 10));
    form.SetWindowRegion(std::nullopt);
    EXPECT_TRUE(form.mask().isEmpty());
}

TEST_F(Forms, ATranslucentFormLeavesEverythingOutsideItsRegionClear) {
    // What a Wayland session gets, where the mask alone would not cut the outline.
    Form form;
    form.setAttribute(Qt::WA_TranslucentBackground);
    form.resize(4, 2);
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255));
    // One pixel differs from the magenta around it, and the region covers just that pixel, so a
    // region shifted by one would show the wrong colour.
    picture.setPixel(1, 0, qRgb(9, 9, 9));
    form.SetPicture(picture);
    form.SetWindowRegion(QRegion(1, 0, 1, 1));
    const QImage drawn = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // qRgb carries full alpha, so this checks that the pixel is opaque as well as its colour.
    EXPECT_EQ(drawn.pixel(1, 0), qRgb(9, 9, 9));
    for (QPoint outside : {QPoint(0, 0), QPoint(2, 0), QPoint(3, 1)})
        EXPECT_EQ(qAlpha(drawn.pixel(outside)), 0) << outside.x() << "," << outside.y();
}

// --- controls ---

TEST_F(Forms, MouseEventsCarryIndexButtonShiftAndTwips) {
    QWidget parent;
    ControlArray<Image> images;
    for (int i = 0; i < 3; ++i) images.Add(new Image(&parent, i));
    // With three images the valid indexes are 0 to 2; either side of that gives null rather than a
    // neighbour.
    EXPECT_EQ(images(3), nullptr);
    EXPECT_EQ(images(-1), nullptr);
    struct Got {
        int index, button, shift;
        float x, y;
    };
    std::vector<Got> downs, ups;
    std::vector<int> clicks;
    images.Connect(&Image::MouseDown, &parent, [&](int i, int b, int s, float x, float y) {
        downs.push_back({i, b, s, x, y});
    });
    images.Connect(&Image::MouseUp, &parent, [&](int i, int b, int s, float x, float y) {
        ups.push_back({i, b, s, x, y});
    });
    images.Connect(&Image::Click, &parent, [&](int i) { clicks.push_back(i); });
    images(2)->resize(20, 11);

    // At 15 twips per pixel the point (4, 2) must arrive as (60, 30). Shift and Control held
    // together must be reported as 3, and the right button as 2.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 2), QPointF(4, 2), Qt::RightButton,
                      Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(images(2), &press);
    // x = 30 lies beyond the image's width of 20, as when the button is let go after dragging out;
    // it must still arrive, as 30 * 15 = 450 twips. Alt alone is reported as 4.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 2), QPointF(30, 2), Qt::RightButton,
                        Qt::NoButton, Qt::AltModifier);
    QApplication::sendEvent(images(2), &release);
    // Goes to another image, and without a press before it: the release is reported all the same,
    // with index 1 and button 4.
    QMouseEvent left(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::MiddleButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(images(1), &left);

    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].index, 2);
    EXPECT_EQ(downs[0].button, 2);
    EXPECT_EQ(downs[0].shift, 3);
    EXPECT_EQ(downs[0].x, 60);
    EXPECT_EQ(downs[0].y, 30);
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].shift, 4);
    EXPECT_EQ(ups[0].x, 450);  // outside the control: still its release
    EXPECT_EQ(ups[1].index, 1);
    EXPECT_EQ(ups[1].button, 4);
    EXPECT_TRUE(clicks.empty());  // right and middle buttons do not click
}

TEST_F(Forms, ImageTakesThePicturesSizeAndKeepsItsPlaceWhenCleared) {
    QWidget parent;
    Image image(&parent);
    // In pixels this is (55, 4) with a size of 128 x 18. The picture then replaces the size with
    // its own 20 x 11 and leaves the corner alone, and clearing does not bring the old size back.
    image.Place({825, 60, 1920, 270});
    QImage picture(20, 11, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image.SetPicture(picture);
    EXPECT_EQ(image.geometry(), QRect(55, 4, 20, 11));
    image.ClearPicture();
    EXPECT_FALSE(image.HasPicture());
    EXPECT_EQ(image.geometry(), QRect(55, 4, 20, 11));
}

TEST_F(Forms, ListBoxSelectsByIndexOrTextAndRefusesWhatItLacks) {
    QWidget parent;
    ListBox list(&parent);
    for (const char* t : {"Note", "Major", "Minor"}) list.AddItem(t);
    // Adding entries selects none of them: the index stays -1 and the text empty.
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_TRUE(list.Text().isEmpty());
    EXPECT_TRUE(list.SetListIndex(2));
    EXPECT_EQ(list.Text(), "Minor");
    // Three entries make 2 the highest index. A refused call must leave the selection where it
    // was, which the check of ListIndex below confirms.
    EXPECT_FALSE(list.SetListIndex(3));
    EXPECT_FALSE(list.SetListIndex(-2));
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_TRUE(list.SetText("Major"));
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_FALSE(list.SetText("Augmented"));
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(list.List(7), QString());
    // -1 is the one negative index accepted, and it clears the selection; -2 was refused above.
    EXPECT_TRUE(list.SetListIndex(-1));
    EXPECT_EQ(list.ListIndex(), -1);
}

TEST_F(Forms, PictureBoxReportsKeysIncludingTab) {
    QWidget parent;
    PictureBox box(&parent);
    std::vector<int> down, up;
    QObject::connect(&box, &PictureBox::KeyDown, [&](QKeyEvent* e) { down.push_back(e->key()); });
    QObject::connect(&box, &PictureBox::KeyUp, [&](QKeyEvent* e) { up.push_back(e->key()); });
    // Tab is the critical key: a plain QWidget uses it to move the focus before keyPressEvent sees
    // it, so the box has to catch it earlier.
    for (int key : {Qt::Key_A, Qt::Key_Tab, Qt::Key_Space}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&box, &release);
    }
    EXPECT_EQ(down, (std::vector<int>{Qt::Key_A, Qt::Key_Tab, Qt::Key_Space}));
    EXPECT_EQ(up, down);
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
}

TEST_F(Forms, MenuCheckMarksChangeOnlyWhenTheProgramSaysSo) {
    Menu menu("menu");
    MenuItem* onTop = menu.AddItem("m_ontop", "Alw&ays on Top");
    MenuItem* separator = menu.AddItem("sep", "-");
    int clicks = 0;
    QObject::connect(onTop, &MenuItem::Click, [&] {
        ++clicks;
        // Triggering the action must leave the mark alone; it is still off when Click arrives, and
        // the handler itself turns it on.
        EXPECT_FALSE(onTop->Checked());
        onTop->SetChecked(!onTop->Checked());
    });
    EXPECT_TRUE(separator->IsSeparator());
    EXPECT_EQ(menu.Item("m_ontop"), onTop);
    EXPECT_EQ(menu.Item("nothing"), nullptr);
    // Goes through the QAction, as a user's choice would, so the whole path from Qt's signal to
    // Click is covered.
    menu.Widget()->actions().at(0)->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(onTop->Checked());
    // The mark must reach the QAction as well, since that is what the menu draws.
    EXPECT_TRUE(menu.Widget()->actions().at(0)->isChecked());
}

TEST_F(Forms, EnterPressesTheDefaultButtonWhereverTheFocusIs) {
    Form form;
    CommandButton ok(&form);
    ok.setText("&OK");
    ok.setDefault(true);
    PictureBox elsewhere(&form);
    int clicks = 0;
    QObject::connect(&ok, &CommandButton::Click, [&](int) { ++clicks; });
    form.show();
    elsewhere.SetFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the form and not to the button, while the focus is meant for another
    // control. One click shows that Enter was neither lost nor handled twice.
    QApplication::sendEvent(&form, &enter);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Forms, ShapesAndLinesLetTheMouseThrough) {
    QWidget parent;
    Shape shape(&parent);
    Line line(&parent);
    EXPECT_TRUE(shape.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(line.testAttribute(Qt::WA_TransparentForMouseEvents));
    // The ends lie at x = -240 / 15 = -16 and y = 870 / 15 = 58. The widget's corner is expected
    // one pixel further out on both axes, at (-17, 57).
    line.SetPoints(-240, 870, 4920, 870);
    EXPECT_EQ(line.geometry().left(), -17);
    EXPECT_EQ(line.geometry().top(), 57);
}

// A shadow line with a wider highlight line one pixel lower draws an etched separator: the
// highlight must start on its own row, not cover the shadow's.
TEST_F(Forms, AWideLineStartsOnItsRowAndGoesDown) {
    for (int width : {1, 2, 3}) {
        QWidget parent;
        parent.resize(40, 30);
        parent.setAutoFillBackground(true);
        // A white ground makes every row the line does not touch differ from black.
        parent.setPalette(QPalette(Qt::white));
        Line line(&parent);
        // 600 twips are 40 pixels, the parent's full width, so column 20 sampled below is well
        // away from both ends.
        line.SetPoints(0, 150, 600, 150);  // pixel row 10
        line.SetPen(Qt::black, width);
        const QImage image = parent.grab().toImage();
        for (int y = 8; y < 15; ++y) {
            // Width 3 must ink rows 10, 11 and 12 and nothing else; a pen centred on its row would
            // ink row 9 too.
            const bool inked = y >= 10 && y < 10 + width;
            EXPECT_EQ(image.pixelColor(20, y) == Qt::black, inked)
                << "width " << width << ", row " << y;
        }
    }
}

}  // namespace
}  // namespace vornic::forms
