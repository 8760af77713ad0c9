/*
 * Drives the sound panel's handlers directly and compares the results with the player state, the
 * pictures on the buttons and the MIDI words captured by an in-memory player. Most tests walk a
 * table of cases in order on one fixture, so a row can depend on what the previous row left
 * behind. Expected pictures are loaded from the same skin files the handlers use. One test sends
 * real mouse and key events instead, which covers the path from slider to velocity to note.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include "player/window/LoadSkinPicture.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using test::NoteOns;
using Words = std::vector<uint32_t>;

class SoundControlsTest : public testing::Test {
  protected:
    // The running test's name is handed to the player, so each test builds its player under a
    // different name.
    SoundControlsTest() : p(testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // The picture a skin file gives, loaded the way the handlers load it.
    QImage Skin(const char* file) {
        // A throwaway image without a parent receives the picture, so the panel's own controls are
        // not touched. A failed load is reported with the file name, and the test goes on.
        forms::Image scratch(nullptr);
        EXPECT_TRUE(LoadSkinPicture(&scratch, file)) << file;
        return scratch.Picture();
    }
    SoundControls& sound() { return p.sound; }
    PL& pl() { return p.pl; }

    test::MemoryPlayer p;
};

// Covers the release handler from selection to message: the list entry is applied, the label takes
// its text, one program change goes out and the list hides.
TEST_F(SoundControlsTest, InstrumentListReleaseSendsOneProgramChange) {
    struct Case {
        int selected;  // before the release
        int applied;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {0, 0, {0xC0, 0x00, 0x00, 0x00}},
        {25, 25, {0xC0, 0x19, 0x00, 0x00}},
        {-1, 0, {0xC0, 0x00, 0x00, 0x00}},  // nothing selected: the first entry
        {127, 127, {0xC0, 0x7F, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        pl().List1->show();
        // Index -1 clears the selection, which makes the handler fall back to entry 0 before it
        // names and sends anything.
        pl().List1->SetListIndex(c.selected);
        sound().List1_MouseUp(1, 0, 0, 0);
        const Words sent = p.TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        // The message is packed with its status byte lowest: instrument 25 is the word 0x19C0, so
        // shifting by 0 gives 0xC0 and by 8 gives 0x19.
        for (int i = 0; i < 4; ++i) EXPECT_EQ((sent[0] >> (8 * i)) & 0xFF, c.bytes[i]);
        EXPECT_EQ(pl().List1->ListIndex(), c.applied);
        EXPECT_EQ(pl().Label1->Caption(), pl().List1->List(c.applied));
        EXPECT_TRUE(pl().List1->isHidden());
    }
}

TEST_F(SoundControlsTest, ListButtonsToggleTheirListAndSelectTheLabelledEntry) {
    struct Case {
        const char* what;
        // A member pointer lets one loop run both buttons through the same checks.
        void (SoundControls::*release)();
        forms::ListBox* list;
        forms::Label* label;
        int labelled;
    };
    const Case cases[] = {
        {"instruments", &SoundControls::Image2_MouseUp, pl().List1, pl().Label1, 7},
        {"chord types", &SoundControls::Image3_MouseUp, pl().List2, pl().Label2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.label->SetCaption(c.list->List(c.labelled));
        // A different entry is selected before each release, so the check on the index passes only
        // if the handler looked the label's text up in the list.
        c.list->SetListIndex(1);
        (sound().*c.release)();
        // The first release must show the list and the second hide it, which relies on both lists
        // starting hidden.
        EXPECT_FALSE(c.list->isHidden());
        EXPECT_EQ(c.list->ListIndex(), c.labelled);
        c.list->SetListIndex(2);
        (sound().*c.release)();
        EXPECT_TRUE(c.list->isHidden());
        EXPECT_EQ(c.list->ListIndex(), c.labelled);
    }
    // Opening a list and moving its selection is silent; a program change belongs to the release
    // on the instrument list.
    EXPECT_TRUE(p.Sent().empty());
}

TEST_F(SoundControlsTest, ChordListReleaseNamesTheEntryAndSendsNothing) {
    pl().List2->show();
    pl().List2->SetListIndex(8);
    sound().List2_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(pl().Label2->Caption(), "Major 9th");
    EXPECT_TRUE(pl().List2->isHidden());
    EXPECT_TRUE(p.Sent().empty());
}

// Twenty steps down from 0 give -20, and twenty-one up from there give 1, so the caption passes
// through zero and drops its sign on the way.
TEST_F(SoundControlsTest, TranspositionHasNoBound) {
    for (int i = 0; i < 20; ++i) sound().Image5_MouseUp();
    EXPECT_EQ(pl().Label3->Caption(), "-20");
    for (int i = 0; i < 21; ++i) sound().Image6_MouseUp();
    EXPECT_EQ(pl().Label3->Caption(), "1");
    EXPECT_EQ(pl().Image5->Picture(), Skin("roll.bmp"));
    EXPECT_EQ(pl().Image6->Picture(), Skin("rollu.bmp"));
}

TEST_F(SoundControlsTest, OctaveButtonsLightOneAndSetTheShift) {
    const QImage lit = Skin("butl.bmp");
    const QImage unlit = Skin("but.bmp");
    struct Case {
        int index;
        int16_t shift;
        int litButton;  // -1: none
    };
    // The shift is (index - 3) x 12, so button 3 is neutral and button 0 gives -36. Index 2734
    // would give 32772, above the 16-bit limit of 32767, so its row expects the 72 left by the row
    // before; keep these two in order.
    const Case cases[] = {
        {0, -36, 0},    {3, 0, 3},   {4, 12, 4},
        {8, 60, 8},     {9, 72, -1},  // outside the row: no button, the shift all the same
        {2734, 72, -1},               // (2734 - 3) x 12 does not fit 16 bits: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        sound().Image4_MouseUp(c.index, 1, 0, 0, 0);
        EXPECT_EQ(p.state.OctaveShift, c.shift);
        // All nine buttons are checked, because a release first unlights the whole row and then
        // lights one. With index 9 or 2734, none matches and the row stays dark.
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(pl().Image4(k)->Picture(), k == c.litButton ? lit : unlit) << k;
    }
    sound().Image4_MouseDown(2);
    EXPECT_EQ(pl().Image4(2)->Picture(), Skin("but_.bmp"));
}

TEST_F(SoundControlsTest, ModeButtons) {
    struct Case {
        int index;
        bool modeII;
        const char* first;
        const char* second;
    };
    // The third row expects mode II only because the second row set it, so the order of the rows
    // matters.
    const Case cases[] = {
        {0, false, "bI_.bmp", "bII.bmp"},  // mode I again: the same pictures, nothing else
        {1, true, "bI.bmp", "bII_.bmp"},
        {2, true, "bI.bmp", "bII_.bmp"},  // no such button: nothing
        {0, false, "bI_.bmp", "bII.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        sound().Image8_MouseUp(c.index, 1, 0, 0, 0);
        EXPECT_EQ(p.state.ModeII, c.modeII);
        EXPECT_EQ(pl().Image8(0)->Picture(), Skin(c.first));
        EXPECT_EQ(pl().Image8(1)->Picture(), Skin(c.second));
    }
    // A press changes the picture alone; the mode is chosen on release.
    sound().Image8_MouseDown(1);
    EXPECT_EQ(pl().Image8(1)->Picture(), Skin("bIId.bmp"));
}

TEST_F(SoundControlsTest, PanicClearsItsPictureAndResets) {
    sound().Image9_MouseDown();
    EXPECT_EQ(pl().Image9->Picture(), Skin("stopd.bmp"));
    sound().Image9_MouseUp();
    // The release leaves the button with no picture at all, unlike the other buttons, which go
    // back to a raised one.
    EXPECT_FALSE(pl().Image9->HasPicture());
    EXPECT_EQ(p.device->resets, 1);
}

TEST_F(SoundControlsTest, PressesShowTheirPressedPictures) {
    sound().Image2_MouseDown();
    sound().Image3_MouseDown();
    sound().Image5_MouseDown();
    sound().Image6_MouseDown();
    EXPECT_EQ(pl().Image2->Picture(), Skin("roll_.bmp"));
    EXPECT_EQ(pl().Image3->Picture(), Skin("roll_.bmp"));
    EXPECT_EQ(pl().Image5->Picture(), Skin("roll_.bmp"));
    EXPECT_EQ(pl().Image6->Picture(), Skin("rollu_.bmp"));
}

TEST_F(SoundControlsTest, SlidersSetVelocityAndReleaseTimeHalvesToEven) {
    ASSERT_TRUE(p.sliders.mVOL.IsCreated());
    ASSERT_TRUE(p.sliders.Sus.IsCreated());
    // The ranges are set first so that the largest values in the table, 127000 and 250000, lie
    // within them.
    p.sliders.mVOL.SetRange(Variant::Int32(127000));
    p.sliders.Sus.SetRange(Variant::Int32(250000));
    struct Case {
        Slider& slider;
        void (SoundControls::*onScroll)();
        int32_t value;
        int32_t expected;
    };
    // Velocity divides by 1000 and release time by 100, and a half goes to the even neighbour:
    // 63.5 becomes 64 but 62.5 becomes 62, and 500.5 becomes 500 but 501.5 becomes 502.
    const Case cases[] = {
        {p.sliders.mVOL, &SoundControls::mVOL_OnScroll, 63500, 64},
        {p.sliders.mVOL, &SoundControls::mVOL_OnScroll, 62500, 62},
        {p.sliders.mVOL, &SoundControls::mVOL_OnScroll, 0, 0},
        {p.sliders.mVOL, &SoundControls::mVOL_OnScroll, 127000, 127},
        {p.sliders.Sus, &SoundControls::Sus_OnScroll, 250000, 2500},
        {p.sliders.Sus, &SoundControls::Sus_OnScroll, 50000, 500},
        {p.sliders.Sus, &SoundControls::Sus_OnScroll, 50050, 500},
        {p.sliders.Sus, &SoundControls::Sus_OnScroll, 50150, 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(c.slider.ASetValue(Variant::Int32(c.value)), com::S_OK);
        (sound().*c.onScroll)();
        // The slider's address tells which state field the case is about; the 16-bit velocity
        // widens to match the 32-bit time.
        const int32_t got = &c.slider == &p.sliders.mVOL ? p.state.Velocity : p.state.SustainTime;
        EXPECT_EQ(got, c.expected);
    }
    // A value whose quotient does not fit leaves the velocity as it was.
    p.sliders.mVOL.ASetValue(Variant::Int32(2'000'000'000));
    sound().mVOL_OnScroll();
    // The 127 comes from the last velocity row, since the release time rows write a different
    // field.
    EXPECT_EQ(p.state.Velocity, 127);
}

// No handler is called by hand here, so the test also depends on the scroll event being connected
// to the panel.
TEST_F(SoundControlsTest, AClickOnASliderThenAKeyPlays) {
    pl().show();
    // Qt reports a focus widget only for an active window, so the window is shown and activated
    // before the focus is set.
    pl().activateWindow();
    QApplication::setActiveWindow(&pl());
    pl().Picture1->SetFocus();
    p.sliders.mVOL.SetRange(Variant::Int32(127000));

    // Press the left button on the middle of the track: the slider scrolls and the handler
    // picks the velocity up.
    QWidget* slider = p.sliders.mVOL.Widget();
    ASSERT_NE(slider, nullptr);
    // Mouse events sent straight to a widget are not routed to its children, so the part under the
    // middle is looked up first. When there is none, the slider itself takes the click.
    QWidget* track = slider->childAt(slider->width() / 2, slider->height() / 2);
    if (!track) track = slider;
    const QPointF at(track->width() / 2.0, track->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, track->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // On release the left button is the cause of the event but is no longer held, hence no button
    // in the second argument.
    QMouseEvent release(QEvent::MouseButtonRelease, at, track->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(track, &press);
    QCoreApplication::sendEvent(track, &release);
    const int16_t velocity = p.state.Velocity;
    // A click in the middle must land strictly between the ends; the exact value depends on the
    // control's geometry, so it is not fixed here.
    EXPECT_GT(velocity, 0);
    EXPECT_LT(velocity, 127);

    QWidget* focus = QApplication::focusWidget();
    // The scroll handler hands the focus back to Picture1. If this fails the test stops, since the
    // key would go to the wrong widget.
    ASSERT_EQ(focus, pl().Picture1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &key);
    // The note must carry the velocity just taken from the slider, which ties the click to the
    // sound.
    EXPECT_EQ(p.TakeSent(), NoteOns({48}, velocity));
}

// The readout asks the controls at each call, so changes made directly on them show at once. The
// transposition comes back as the label's text, not as a number, and -1 means no chord type is
// selected.
TEST_F(SoundControlsTest, PanelReadoutFollowsTheChordListAndTransposition) {
    pl().List2->SetListIndex(9);
    pl().Label3->SetCaption("-7");
    EXPECT_EQ(p.panel.ChordType(), 9);
    EXPECT_EQ(p.panel.Transposition(), "-7");
    pl().List2->SetListIndex(-1);
    EXPECT_EQ(p.panel.ChordType(), -1);
}

}  // namespace
}  // namespace vornic
