#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/forms/Twips.h"
#include "player/engine/PlayerState.h"
#include "player/lifecycle/Lifecycle.h"
#include "player/settings/RG.h"
#include "player/window/PL.h"
#include "tests/support/QtApp.h"

namespace vornic {
namespace {

using registry::HKEY_CURRENT_USER;
using registry::HKEY_LOCAL_MACHINE;
// Tells the two sliders apart, as the key of the recorder's values and as the identity of each
// recording slider.
enum class Slider { mVOL, Sus };

// Text is shown in quotes and numbers without, so the log tells a stored text handed on
// unconverted ("64000" in quotes) from a numeric default (127000).
std::string Show(const Variant& v) {
    if (v.IsEmpty()) return "empty";
    auto t = v.ToText();
    return v.GetKind() == Variant::Kind::Text ? "\"" + v.GetText() + "\"" : t.value;
}

// Everything the lifecycle calls outside the window, written down in order. The sound
// handlers do what the real ones do to the state the lifecycle reads back.
class RecordingCalls : public MidiPort, public Panel {
  public:
    RecordingCalls(PL& pl, PlayerState& state) : pl_(pl), state_(state) {}

    std::vector<std::string> log;
    // The answers the start-up checks will give. The defaults let Load succeed; a start is refused
    // by prevInstance true, or by devices or opens false.
    bool prevInstance = false, devices = true, opens = true;
    // The sliders' positions. ASetValue changes them when its argument converts; tests write them
    // directly to play the user moving a slider, which leaves no log entry.
    std::map<Slider, int32_t> value{{Slider::mVOL, 0}, {Slider::Sus, 0}};

    // The comma operator logs the call first and then yields the prepared answer, so a refused
    // check still appears in the log.
    bool CheckPrevInstance() override { return Log("CheckPrevInstance"), prevInstance; }
    bool CheckMidiDevices() override { return Log("CheckMidiDevices"), devices; }
    bool OpenMidiOut() override { return Log("OpenMidiOut"), opens; }
    void midiOutReset() override { Log("midiOutReset"); }
    void midiOutClose() override { Log("midiOutClose"); }
    // Button 3 is the unshifted octave and each button is 12 apart: button 5 gives (5 - 3) * 12 =
    // 24, button 0 gives -36. This is the inverse of the formula by which the restore turns a
    // shift into a button.
    void SelectOctave(int index) override {
        Log("Image4_MouseUp " + std::to_string(index));
        state_.OctaveShift = static_cast<int16_t>((index - 3) * 12);
    }
    void SelectLayout(int index) override {
        Log("Image8_MouseUp " + std::to_string(index));
        // An index other than 0 or 1 is logged but leaves the mode as it was.
        if (index == 0 || index == 1) state_.ModeII = index == 1;
    }
    void ApplyInstrument() override {
        // With no entry selected, entry 0 is taken before logging, so the log names the entry that
        // is in effect afterwards.
        if (pl_.List1->ListIndex() < 0) pl_.List1->SetListIndex(0);
        Log("List1_MouseUp " + std::to_string(pl_.List1->ListIndex()));
    }
    void TakeVelocity() override {
        Log("mVOL_OnScroll");
        // Thousandths become a velocity: 127000 gives 127 and 64000 gives 64. The value is read
        // from the recorder's map, so ASetValue has to come before this call to have an effect.
        state_.Velocity = static_cast<int16_t>(RoundHalfEven(value[Slider::mVOL] / 1000.0));
    }
    void TakeReleaseTime() override {
        Log("Sus_OnScroll");
        // Hundredths this time: the default 50000 gives a release time of 500.
        state_.SustainTime = static_cast<int32_t>(RoundHalfEven(value[Slider::Sus] / 100.0));
    }
    SliderCalls& mVOL() override { return mVOL_; }
    SliderCalls& Sus() override { return Sus_; }

    std::string trackPath;

  private:
    // Keeps no state of its own: calls go to the outer recorder's log and map, so both sliders and
    // the other handlers share one sequence.
    class RecordingSlider : public SliderCalls {
      public:
        RecordingSlider(RecordingCalls& calls, Slider which) : calls_(calls), which_(which) {}
        void ASelBackground1(const std::string& path, int16_t topPos) override {
            // Just the file name is logged, which keeps the expected log independent of where the
            // skin folder lies; the full path is kept in trackPath for a separate check.
            calls_.Log(std::string("ASelBackground1 ") + Name() + " " +
                       path.substr(path.rfind('/') + 1) + " " + std::to_string(topPos));
            calls_.trackPath = path;
        }
        void SetRange(const Variant& range) override {
            calls_.Log(std::string("gRange ") + Name() + " " + Show(range));
        }
        com::HRESULT ASetValue(const Variant& v) override {
            // Logged before the conversion, so a refused value shows up in the log too. On a
            // refusal the old value stays: "loud" after the default leaves 127000.
            calls_.Log(std::string("ASetValue ") + Name() + " " + Show(v));
            auto n = v.ToInt32();
            if (!n) return com::DISP_E_TYPEMISMATCH;
            calls_.value[which_] = n.value;
            return com::S_OK;
        }
        // Returned as a number, whatever ASetValue was given, so the close writes the converted
        // value and not the text it came from.
        Variant BValue() override { return Variant::Int32(calls_.value[which_]); }

      private:
        const char* Name() const { return which_ == Slider::mVOL ? "mVOL" : "Sus"; }
        RecordingCalls& calls_;
        Slider which_;
    };

    void Log(std::string s) { log.push_back(std::move(s)); }
    PL& pl_;
    PlayerState& state_;
    RecordingSlider mVOL_{*this, Slider::mVOL};
    RecordingSlider Sus_{*this, Slider::Sus};
};

// Members are built in the order they are declared, and that order matters: the application before
// the window, the directory before the registry file inside it, and the window and state before
// the recorder that refers to them.
class LifecycleTest : public ::testing::Test {
  protected:
    LifecycleTest() : reg(dir.filePath("registry.db").toStdString()), calls(pl, state) {}

    Lifecycle Make() {
        Lifecycle life(pl, state, reg, calls, calls, [this](int status) {
            // Counts the endings and returns, so the Lifecycle carries on with its ended flag set
            // and later events can be sent to it.
            ++ends;
            lastStatus = status;
        });
        // A fixed screen, so that whether a stored place is accepted does not depend on the
        // machine running the test.
        life.SetScreens({QRect(0, 0, 1280, 800)});
        return life;
    }
    void Store(const char* name, const char* text) {
        WriteRegString(reg, HKEY_LOCAL_MACHINE, kSetupKey, name, text);
    }
    std::string Stored(const char* name) {
        const Variant v = ReadRegString(reg, HKEY_LOCAL_MACHINE, kSetupKey, name);
        // A value that was never written reads as "<absent>", which keeps it distinct from one
        // stored as an empty text.
        return v.IsEmpty() ? "<absent>" : v.GetText();
    }
    // The log from the first entry that starts with `from`.
    std::vector<std::string> LogFrom(const std::string& from) {
        auto it = std::find_if(calls.log.begin(), calls.log.end(),
                               [&](const std::string& s) { return s.rfind(from, 0) == 0; });
        return {it, calls.log.end()};
    }

    QApplication& app = test::App();  // before any widget
    QTemporaryDir dir;
    registry::Registry reg;
    PL pl;
    PlayerState state;
    RecordingCalls calls;
    int ends = 0;
    // Neither exit status of the lifecycle is -1, so a test that finds 0 here knows the callback
    // ran.
    int lastStatus = -1;
};

TEST_F(LifecycleTest, LoadRunsItsStepsInOrderAndFillsTheLists) {
    WriteRegString(reg, HKEY_CURRENT_USER, kMidiMapKey, "CurrentInstrument", "Vornic Synthesizer");
    state.KeyHeld.fill(true);
    state.KeyHeldII.fill(true);
    state.FirstActivate = false;
    Lifecycle life = Make();
    ASSERT_TRUE(life.Load());

    EXPECT_EQ(calls.log, (std::vector<std::string>{
                             "ASelBackground1 mVOL pot.bmp 35",
                             "ASelBackground1 Sus pot.bmp 35",
                             "Image4_MouseUp 4",
                             "CheckPrevInstance",
                             "CheckMidiDevices",
                             "OpenMidiOut",
                         }));
    EXPECT_TRUE(QString::fromStdString(calls.trackPath).endsWith("/skin/pot.bmp"));
    EXPECT_TRUE(state.FirstActivate);
    EXPECT_EQ(state.OctaveShift, 12);
    EXPECT_EQ(pl.Label4->Caption(), "Vornic Synthesizer");
    ASSERT_EQ(pl.List1->ListCount(), 128);
    EXPECT_EQ(pl.List1->List(0), "000 - Acoustic Grand Piano");
    EXPECT_EQ(pl.List1->List(25), "025 - Steel Guitar");
    EXPECT_EQ(pl.List1->List(127), "127 - Gunshot");
    EXPECT_EQ(pl.List1->ListIndex(), 0);
    EXPECT_EQ(pl.Label1->Caption(), "000 - Acoustic Grand Piano");
    ASSERT_EQ(pl.List2->ListCount(), 13);
    EXPECT_EQ(pl.List2->List(10), "Octave");
    EXPECT_EQ(pl.List2->List(12), "Diatonic 7th");
    EXPECT_EQ(pl.List2->ListIndex(), 0);
    EXPECT_EQ(pl.Label2->Caption(), "Note");
    for (bool held : state.KeyHeld) EXPECT_FALSE(held);
    for (bool held : state.KeyHeldII) EXPECT_TRUE(held);  // mode II flags are left alone
    EXPECT_EQ(ends, 0);
}

TEST_F(LifecycleTest, AFailedCheckEndsTheProgramAtOnceWithNothingSaved) {
    struct Case {
        bool prev, devices, opens;
        // Each case fails exactly one check, and lastCall is that check: a later entry in the log
        // would mean Load went on after the refusal.
        const char* lastCall;
    } cases[] = {
        {true, true, true, "CheckPrevInstance"},
        {false, false, true, "CheckMidiDevices"},
        {false, true, false, "OpenMidiOut"},
    };
    for (const Case& c : cases) {
        PL window;
        PlayerState st;
        RecordingCalls rec(window, st);
        rec.prevInstance = c.prev;
        rec.devices = c.devices;
        rec.opens = c.opens;
        int ended = 0;
        Lifecycle life(window, st, reg, rec, rec, [&](int status) {
            ++ended;
            EXPECT_EQ(status, 1) << "a refused start exits with status 1";
        });
        EXPECT_FALSE(life.Load());
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(rec.log.back(), c.lastCall);
        // The lists are filled after the checks, so a refused start leaves them empty.
        EXPECT_EQ(window.List1->ListCount(), 0);
        // Whatever events still arrive change nothing and save nothing.
        life.Activate();
        bool cancel = false;
        life.QueryUnload(cancel, 0);
        EXPECT_EQ(rec.log.back(), c.lastCall);
        // The registry is shared by the three cases, so an absent Top also shows that no earlier
        // case wrote one.
        EXPECT_EQ(Stored("Top"), "<absent>");
        EXPECT_EQ(ended, 1);
    }
}

TEST_F(LifecycleTest, FirstRunKeepsEveryDefaultAndSendsInstrumentZero) {
    Lifecycle life = Make();
    ASSERT_TRUE(life.Load());
    pl.SetLeft(3000);
    pl.SetTop(1500);
    // Read back from the window instead of repeating 3000 and 1500, so the test asks just whether
    // Activate moves it.
    const float left = pl.Left(), top = pl.Top();
    life.Activate();

    // The velocity and release handlers run twice: once after the defaults are set, and again in
    // the restore, which calls them even with nothing stored. No second ASetValue and no layout
    // call appear, because those need a stored value. The last entry comes from 12 / 12 + 3 = 4.
    EXPECT_EQ(LogFrom("gRange"), (std::vector<std::string>{
                                     "gRange mVOL 127000",
                                     "ASetValue mVOL 127000",
                                     "mVOL_OnScroll",
                                     "gRange Sus 250000",
                                     "ASetValue Sus 50000",
                                     "Sus_OnScroll",
                                     "List1_MouseUp 0",
                                     "mVOL_OnScroll",
                                     "Sus_OnScroll",
                                     "Image4_MouseUp 4",
                                 }));
    EXPECT_EQ(state.Velocity, 127);
    EXPECT_EQ(state.SustainTime, 500);
    EXPECT_EQ(state.OctaveShift, 12);
    EXPECT_FALSE(state.ModeII);
    EXPECT_FALSE(state.FirstActivate);
    EXPECT_EQ(pl.Left(), left);
    EXPECT_EQ(pl.Top(), top);
    EXPECT_EQ(pl.List1->Geometry().left, 885);
    EXPECT_EQ(pl.List1->Geometry().top, 660);
    EXPECT_EQ(pl.List2->Geometry().left, 4200);
    EXPECT_EQ(pl.List2->Geometry().top, 660);
}

TEST_F(LifecycleTest, StoredSettingsComeBackThroughTheHandlers) {
    Store("Top", "1200");
    Store("Left", "2400");
    Store("ModeL", "1");
    Store("Instr", "25");
    Store("Chord", "3");
    Store("Vol", "64000");
    Store("Sus", "120000");
    // The leading space is the form in which the close writes a shift that is not negative.
    Store("Octave", " 24");
    Lifecycle life = Make();
    ASSERT_TRUE(life.Load());
    life.Activate();

    // The log is taken from the restore onwards, past the defaults. The sliders receive the stored
    // texts themselves, hence the quotes, and each handler follows its slider so that it sees the
    // new value. The shift 24 selects button 24 / 12 + 3 = 5.
    EXPECT_EQ(LogFrom("Image8_MouseUp"), (std::vector<std::string>{
                                             "Image8_MouseUp 1",
                                             "List1_MouseUp 25",
                                             "ASetValue mVOL \"64000\"",
                                             "mVOL_OnScroll",
                                             "ASetValue Sus \"120000\"",
                                             "Sus_OnScroll",
                                             "Image4_MouseUp 5",
                                         }));
    EXPECT_TRUE(state.ModeII);
    EXPECT_EQ(pl.List2->ListIndex(), 3);
    EXPECT_EQ(pl.Label2->Caption(), "Major 7th");
    EXPECT_EQ(state.Velocity, 64);
    EXPECT_EQ(state.SustainTime, 1200);
    EXPECT_EQ(state.OctaveShift, 24);
    EXPECT_EQ(pl.Top(), 1200);
    EXPECT_EQ(pl.Left(), 2400);
}

TEST_F(LifecycleTest, OctaveSnapsToTheNearestButtonHalvesToEven) {
    struct Case {
        const char* stored;
        int button;
    } cases[] = {{" 24", 5},
                 {"6", 4},
                 {"-6", 2},
                 {"-36", 0},
                 {" 60", 8},
                 {" 0", 3},
                 {"18", 4} /* 4.5 -> 4 */,
                 {"x", 4},
                 {"", 4},
                 {"99999", 4}};
    for (const Case& c : cases) {
        PL window;
        PlayerState st;
        RecordingCalls rec(window, st);
        // No screens are set: with neither Top nor Left stored, the restore returns before it asks
        // where they are.
        Lifecycle life(window, st, reg, rec, rec, [](int) {});
        Store("Octave", c.stored);
        ASSERT_TRUE(life.Load());
        life.Activate();
        // Selecting the octave is the last handler call of the restore, so the end of the log is
        // the button chosen.
        EXPECT_EQ(rec.log.back(), "Image4_MouseUp " + std::to_string(c.button))
            << "\"" << c.stored << "\"";
    }
}

TEST_F(LifecycleTest, UnusableValuesLeaveTheirStepUndone) {
    Store("ModeL", "");      // present but empty: the conversion refuses it
    Store("Instr", "200");   // outside the list: refused, entry 0 stays
    Store("Chord", "zwei");  // does not convert
    Store("Vol", "loud");    // the slider refuses it and keeps 127000
    Store("Sus", "");
    Store("Top", "north");
    Lifecycle life = Make();
    ASSERT_TRUE(life.Load());
    const float top = pl.Top();
    life.Activate();
    // No entry may begin with the layout call: a refused ModeL skips the handler altogether
    // instead of selecting layout 0.
    for (const std::string& line : calls.log) EXPECT_NE(line.rfind("Image8_MouseUp", 0), 0u);
    EXPECT_FALSE(state.ModeII);
    EXPECT_EQ(pl.List1->ListIndex(), 0);
    EXPECT_EQ(pl.List2->ListIndex(), 0);
    // The caption is taken from the list after the chord step whether or not that step did
    // anything, so it shows the entry still selected.
    EXPECT_EQ(pl.Label2->Caption(), "Note");
    EXPECT_EQ(state.Velocity, 127);
    EXPECT_EQ(state.SustainTime, 500);
    // Top does not convert and Left was never stored, so there is no place to restore and the
    // window is not moved.
    EXPECT_EQ(pl.Top(), top);
}

TEST_F(LifecycleTest, LaterActivationsMoveTheListsAndKeepTheSliders) {
    Lifecycle life = Make();
    ASSERT_TRUE(life.Load());
    life.Activate();
    calls.value[Slider::mVOL] = 90000;  // the user moved both sliders
    calls.value[Slider::Sus] = 10000;
    // Moved away from where Activate puts them, so the checks at the end show that the second
    // activation moved them back.
    pl.List1->Move(6660, 90);
    pl.List2->Move(6645, 915);
    calls.log.clear();

    life.Activate();  // the About window closed
    // The message is built only when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(calls.log.empty()) << calls.log.front();
    EXPECT_EQ(calls.value[Slider::mVOL], 90000);
    EXPECT_EQ(calls.value[Slider::Sus], 10000);
    // The lists are moved before Activate looks at FirstActivate, which is why they return on
    // later activations while the sliders stay.
    EXPECT_EQ(pl.List1->Geometry().left, 885);
    EXPECT_EQ(pl.List2->Geometry().left, 4200);
}

// A stored place restores the window there when the whole window shows; where less of it would
// (a place saved at another scale factor, a screen since made smaller), it moves inside the
// screen it touches most; wholly off every screen, it stays where it was first shown.
TEST_F(LifecycleTest, AStoredPlaceIsPulledOntoTheScreenItTouchesMost) {
    PL probe;
    const float tpp = forms::TwipsPerPixelX();
    const int w = probe.width(), h = probe.height();
    auto twips = [tpp](int pixels) { return std::to_string(static_cast<int>(pixels * tpp)); };
    struct Case {
        const char* what;
        std::string top, left;
        std::optional<std::pair<int, int>> at;  // pixels: top, left; none: the first place
    } cases[] = {
        {"wholly on the first screen", "1500", "3000", std::pair(100, 200)},
        {"wholly on the second screen", "0", "30000", std::pair(0, 2000)},
        {"partly above and left of the first", "-1500", "-3000", std::pair(0, 0)},
        {"partly below the first", twips(800 - 50), "1500", std::pair(800 - h, 100)},
        {"partly right of the second", "1500", twips(3200 - 100), std::pair(100, 3200 - w)},
        {"over both, mostly on the second", "1500", twips(1280 - 100), std::pair(100, 1280)},
        {"over both, mostly on the first", "1500", twips(1280 - w + 100), std::pair(100, 1280 - w)},
        {"saved at half the scale: far right and down, mostly on the first", twips(666), twips(864),
         std::pair(800 - h, 1280 - w)},
        {"right of both screens", "0", "60000", std::nullopt},
        {"above them", "-9000", "0", std::nullopt},
        {"below them", "20000", "20000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PL window;
        PlayerState st;
        RecordingCalls rec(window, st);
        Lifecycle life(window, st, reg, rec, rec, [](int) {});
        life.SetScreens({QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)});
        Store("Top", c.top.c_str());
        Store("Left", c.left.c_str());
        ASSERT_TRUE(life.Load());
        const float top = window.Top(), left = window.Left();
        life.Activate();
        if (c.at) {
            EXPECT_EQ(forms::TwipsToPixelsY(window.Top()), c.at->first);
            EXPECT_EQ(forms::TwipsToPixelsX(window.Left()), c.at->second);
        } else {
            EXPECT_EQ(window.Top(), top);
            EXPECT_EQ(window.Left(), left);
        }
        EXPECT_EQ(Stored("Top"), c.top) << "the stored place is rewritten only at the close";
        EXPECT_EQ(Stored("Left"), c.left);
    }
}

// On a wide desktop a place of 100000 twips or more is written in plain digits, and read back.
TEST_F(LifecycleTest, APlaceFarOutIsWrittenInPlainDigits) {
    const std::vector<QRect> wide = {QRect(0, 0, 12000, 1600)};
    {
        Lifecycle life = Make();
        // Replaces the narrower screen set by Make. At 15 twips to the pixel, 106500 is pixel
        // 7100, which lies off a screen 1280 wide but on this one, so the second run can restore
        // it.
        life.SetScreens(wide);
        ASSERT_TRUE(life.Load());
        life.Activate();
        pl.SetLeft(106500);
        pl.SetTop(15000);
        bool cancel = false;
        life.QueryUnload(cancel, 0);
    }
    EXPECT_EQ(Stored("Left"), "106500");
    EXPECT_EQ(Stored("Top"), "15000");
    PL window;
    PlayerState st;
    RecordingCalls rec(window, st);
    Lifecycle life(window, st, reg, rec, rec, [](int) {});
    life.SetScreens(wide);
    ASSERT_TRUE(life.Load());
    life.Activate();
    EXPECT_EQ(window.Left(), 106500);
    EXPECT_EQ(window.Top(), 15000);
}

TEST_F(LifecycleTest, QueryUnloadWritesTheEightTextsThenResetsClosesAndEnds) {
    Lifecycle life = Make();
    ASSERT_TRUE(life.Load());
    life.Activate();
    pl.SetTop(2880);
    pl.SetLeft(-450);
    state.ModeII = true;
    pl.List1->SetListIndex(25);
    pl.List2->SetListIndex(10);
    calls.value[Slider::mVOL] = 64000;
    // A slider at 0 is a value like any other and has to be written as "0", not left out.
    calls.value[Slider::Sus] = 0;
    state.OctaveShift = 0;
    // Drops the entries of the start and the restore, so the log compared below holds the calls of
    // the close alone.
    calls.log.clear();
    bool cancel = false;
    life.QueryUnload(cancel, 0);

    EXPECT_EQ(Stored("Top"), "2880");
    EXPECT_EQ(Stored("Left"), "-450");
    EXPECT_EQ(Stored("ModeL"), "1");
    EXPECT_EQ(Stored("Instr"), "25");
    EXPECT_EQ(Stored("Chord"), "10");
    EXPECT_EQ(Stored("Vol"), "64000");
    EXPECT_EQ(Stored("Sus"), "0");
    // A zero shift is written with a space in the sign's position, the same form the restore tests
    // read.
    EXPECT_EQ(Stored("Octave"), " 0");
    // The output is reset before it is closed: a reset needs the port still open.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"midiOutReset", "midiOutClose"}));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(lastStatus, 0) << "a close exits with status 0";
    EXPECT_FALSE(cancel);

    // A shift different from the saved one, so that a second save would show up as a changed
    // Octave.
    state.OctaveShift = -24;
    life.QueryUnload(cancel, 0);  // the program has ended: nothing more is written
    EXPECT_EQ(Stored("Octave"), " 0");
}

// On Wayland the window's place reads 0, 0 wherever it lies: the close keeps what was stored
// (by a run on X11, say), and a place never stored stays unstored rather than becoming 0, 0.
TEST_F(LifecycleTest, WhereThePlaceCannotBeReadTheCloseKeepsTheStoredOne) {
    struct Case {
        const char* top;  // nullptr: nothing stored
        const char* left;
        std::string savedTop, savedLeft;
    } cases[] = {
        {"1500", "3000", "1500", "3000"},
        {nullptr, nullptr, "<absent>", "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top ? c.top : "nothing stored");
        // The first case leaves its settings behind, so the key is removed; otherwise the second
        // case would find a stored Top and Left.
        reg.RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSetupKey);
        if (c.top) Store("Top", c.top);
        if (c.left) Store("Left", c.left);
        PL window;
        PlayerState st;
        RecordingCalls rec(window, st);
        Lifecycle life(window, st, reg, rec, rec, [](int) {});
        life.SetScreens({QRect(0, 0, 1280, 800)});
        life.SetPlaceReadable(false);
        ASSERT_TRUE(life.Load());
        life.Activate();
        // Plays a window system that reports 0, 0. If the close wrote the place after all, "0"
        // would replace the expected text.
        window.SetTop(0);
        window.SetLeft(0);
        // Differs from the initial mode, so that ModeL shows whether the rest of the save took
        // place.
        st.ModeII = true;
        bool cancel = false;
        life.QueryUnload(cancel, 0);
        EXPECT_EQ(Stored("Top"), c.savedTop);
        EXPECT_EQ(Stored("Left"), c.savedLeft);
        EXPECT_EQ(Stored("ModeL"), "1") << "the other settings are still saved";
    }
}

TEST_F(LifecycleTest, WhatOneRunSavesTheNextRestoresExactly) {
    {
        Lifecycle life = Make();
        ASSERT_TRUE(life.Load());
        life.Activate();
        pl.SetTop(1230);
        pl.SetLeft(4560);
        calls.value[Slider::mVOL] = 101000;
        calls.value[Slider::Sus] = 33300;
        pl.List1->SetListIndex(0);
        pl.List2->SetListIndex(5);
        // A whole octave survives the trip through the buttons: -12 / 12 + 3 = 2, and (2 - 3) * 12
        // = -12. A shift between two buttons would come back snapped to one of them.
        state.OctaveShift = -12;
        bool cancel = false;
        life.QueryUnload(cancel, 0);
    }
    // Everything but the registry is new, so the values found below can have come only through
    // what the first run stored.
    PL window;
    PlayerState st;
    RecordingCalls rec(window, st);
    Lifecycle life(window, st, reg, rec, rec, [](int) {});
    life.SetScreens({QRect(0, 0, 1280, 800)});
    ASSERT_TRUE(life.Load());
    life.Activate();
    EXPECT_EQ(window.Top(), 1230);
    EXPECT_EQ(window.Left(), 4560);
    EXPECT_EQ(rec.value[Slider::mVOL], 101000);
    EXPECT_EQ(rec.value[Slider::Sus], 33300);
    EXPECT_EQ(window.List1->ListIndex(), 0);
    EXPECT_EQ(window.List2->ListIndex(), 5);
    EXPECT_EQ(st.OctaveShift, -12);
    // Derived again by the handlers from the restored sliders, not stored themselves: 101000 /
    // 1000 = 101, and 33300 / 100 = 333 for the release time.
    EXPECT_EQ(st.Velocity, 101);
    EXPECT_EQ(st.SustainTime, 333);
}

}  // namespace
}  // namespace vornic
