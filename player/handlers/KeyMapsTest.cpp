#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/forms/Twips.h"
#include "platform/keypositions/KeyPositions.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/Expression.h"
#include "player/handlers/KeyLabels.h"
#include "player/handlers/KeyMapEditor.h"
#include "player/handlers/KeyMaps.h"
#include "player/resources/PLDescription.h"
#include "player/settings/RG.h"
#include "player/window/HelpSheet.h"
#include "player/window/Mnu.h"
#include "tests/support/Announcements.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

namespace fs = std::filesystem;
using test::NoteOffs;
using test::NoteOns;
using Words = std::vector<uint32_t>;

int16_t Code(const char* name) {
    return keyboard::KeyCodeOfName(name).value_or(0);
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player whose user folder of key maps starts empty, and is left empty.
class KeyMapsTest : public testing::Test {
  protected:
    KeyMapsTest() { fs::remove_all(Own()); }
    ~KeyMapsTest() override { fs::remove_all(Own()); }

    static fs::path Own() { return KeyMapFolders::DefaultOwnFolder(); }
    static void WriteOwn(const std::string& id, const std::string& text) {
        fs::create_directories(Own());
        std::ofstream(Own() / (id + ".keymap"), std::ios::binary) << text;
    }
    // Plays the map of this text instead of mode I and II.
    void Use(const std::string& text) {
        WriteOwn("test", text);
        ASSERT_EQ(p->parts.keyMaps.Choose("test"), std::nullopt);
        p->TakeSent();
    }

    void Down(const char* key) { p->keyboard.Picture1_KeyDown(Code(key)); }
    void Up(const char* key) { p->keyboard.Picture1_KeyUp(Code(key)); }
    PlayerState& state() { return p->state; }

    std::unique_ptr<test::MemoryPlayer> p = std::make_unique<test::MemoryPlayer>();
};

// Mode I and mode II are read from their files, through the path of every map, and a file of
// the user's with the name of one of them takes its place.
TEST_F(KeyMapsTest, TheModesPlayFromTheirFiles) {
    for (const bool modeII : {false, true}) {
        const KeyMap& map = p->keyboard.ModeMap(modeII);
        EXPECT_EQ(map.entries, BuiltInModeMap(modeII).entries);
        EXPECT_TRUE(std::ranges::all_of(map.entries, [](const KeyMapEntry& e) {
            return e.line > 0;
        })) << "read from a file";
    }
    WriteOwn("mode-i", "name My mode I\nAC01 key 5\nESC panic\n");
    p = std::make_unique<test::MemoryPlayer>();
    EXPECT_EQ(p->keyboard.MapInUse().name, "My mode I");
    Down("AC01");
    EXPECT_EQ(p->TakeSent(), NoteOns({53}));
    EXPECT_TRUE(p->Lit(5));
}

TEST_F(KeyMapsTest, NotesAndChordsOfTheirOwnAndKeysBeyondTheScreen) {
    Use("AB01 key 35\nAC01 chord C4 E4 G4\nAC02 note 72\n");
    EXPECT_TRUE(state().OtherKeyMap);
    Down("AB01");
    EXPECT_EQ(p->TakeSent(), NoteOns({83}));  // 48 + 35: no on-screen key lights
    Up("AB01");
    EXPECT_EQ(p->TakeSent(), NoteOffs({83}));

    // Neither the chord type, the octave nor the transposition changes them; the release
    // stops exactly what the press sent, whatever they are by then.
    p->pl.List2->SetListIndex(1);  // Major
    p->sound.SelectOctave(0);
    p->sound.PitchUp();
    Down("AC01");
    Down("AC02");
    EXPECT_EQ(p->TakeSent(), (Words{NoteOnMessage(60, 100), NoteOnMessage(64, 100),
                                    NoteOnMessage(67, 100), NoteOnMessage(72, 100)}));
    Down("AC01");  // a repeat
    EXPECT_TRUE(p->Sent().empty());
    p->sound.SelectOctave(8);
    Up("AC01");
    Up("AC02");
    EXPECT_EQ(p->TakeSent(), NoteOffs({60, 64, 67, 72}));
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(p->Lit(i)) << i;
}

// A key given "nothing" does nothing, not even the control it runs in a map that is silent
// about it: Home bends nothing, Caps Lock latches nothing, F1 opens no sheet.
TEST_F(KeyMapsTest, NothingSilencesTheControlAKeyRunsByDefault) {
    Use("HOME nothing\nCAPS nothing\nFK01 nothing\nFK12 nothing\nAC01 key 0\n");
    p->pl.show();
    for (const char* key : {"HOME", "CAPS", "FK01", "FK12"}) {
        SCOPED_TRACE(key);
        Down(key);
        Up(key);
        EXPECT_TRUE(p->TakeSent().empty());
    }
    EXPECT_EQ(p->parts.expression.Bend().Target(), kPitchBendCentre);
    EXPECT_FALSE(state().PedalLatched);
    EXPECT_FALSE(p->parts.expression.Sheet()->IsOpen());
    EXPECT_EQ(state().Velocity, 100);
    // The map's own keys play, and the keys it does not name still run their controls.
    Down("END");
    EXPECT_NE(p->parts.expression.Bend().Target(), kPitchBendCentre);
    Up("END");
    p->pl.hide();
}

// Notes and chords of their own label the on-screen keys that sound them now (where no key of
// the map plays them), and follow the octave.
TEST_F(KeyMapsTest, NotesAndChordsOfTheirOwnLabelTheKeysTheySound) {
    Use("AC01 note 60\nAC02 chord 64 67\nAC03 key 0\n");
    const KeyLabels& labels = p->parts.keyLabels;
    auto labelled = [&] {
        std::map<int, std::string> texts;
        for (int i = 0; i < 30; ++i)
            if (!labels.Text(i).isEmpty()) texts[i] = labels.Text(i).toStdString();
        return texts;
    };
    // Octave button 4: on-screen key i sounds 48 + i.
    EXPECT_EQ(labelled(), (std::map<int, std::string>{{0, "D"}, {12, "A"}, {16, "S"}, {19, "S"}}));
    p->sound.SelectOctave(5);  // key i sounds 60 + i: key 0 is D's, whatever note A plays there
    EXPECT_EQ(labelled(), (std::map<int, std::string>{{0, "D"}, {4, "S"}, {7, "S"}}));
    p->sound.PitchDown();  // 59 + i
    EXPECT_EQ(labelled(), (std::map<int, std::string>{{0, "D"}, {1, "A"}, {5, "S"}, {8, "S"}}));
}

// The keys map given to a map that cannot be read at the start is the one kept at the close,
// until another map is chosen.
TEST_F(KeyMapsTest, AStoredMapThatCannotBeReadAtTheStartKeepsItsSetting) {
    auto stored = [&] {
        return ReadRegString(p->store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "KeyMap")
            .GetText();
    };
    WriteRegString(p->store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "KeyMap", "mine");
    WriteOwn("mine", "AC01 key 300\n");  // not a line that plays
    p->parts.choices.Restore();
    p->parts.keyChoices.RestoreKeyMap();
    EXPECT_EQ(p->keyboard.MapInUse().id, "mode-i");
    p->sound.SelectLayout(1);  // a mode button chooses no map
    p->parts.choices.Save();
    EXPECT_EQ(stored(), "mine");
    ASSERT_EQ(p->parts.keyMaps.Choose("wicki-hayden"), std::nullopt);
    p->parts.choices.Save();
    EXPECT_EQ(stored(), "wicki-hayden");
}

// Two keys on one note: each plays it, the light stays while either is down, and the note
// sounds until the last of them lets go.
TEST_F(KeyMapsTest, SeveralKeysOnOneNote) {
    Use("AC01 key 7\nAB05 key 7\n");
    Down("AC01");
    Down("AB05");
    Down("AB05");  // a repeat plays nothing
    EXPECT_EQ(p->TakeSent(),
              (Words{NoteOnMessage(55, 100), NoteOffMessage(55), NoteOnMessage(55, 100)}));
    EXPECT_TRUE(p->Lit(7));
    EXPECT_TRUE(state().KeyHeldInMap[7]);
    Up("AC01");
    EXPECT_TRUE(p->Lit(7));
    EXPECT_TRUE(p->TakeSent().empty());
    Up("AB05");
    EXPECT_FALSE(p->Lit(7));
    EXPECT_FALSE(state().KeyHeldInMap[7]);
    EXPECT_EQ(p->TakeSent(), NoteOffs({55}));
}

// A map's controls are the panel's handlers; the pedal is down while a key holds it, its
// release lifts it in whatever map it comes.
TEST_F(KeyMapsTest, ControlsOfAMap) {
    Use("AC01 key 0\nAE01 octave 9\nAE02 transpose-down\nAE03 next-instrument\n"
        "AE04 mode-ii\nSPCE switch-mode\nRTSH pedal\nAE05 pedal\n");
    Down("AE01");
    EXPECT_EQ(state().OctaveShift, 60);
    Down("AE02");
    Down("AE02");  // control keys repeat
    EXPECT_EQ(p->pl.Label3->Caption(), "-2");
    Down("AE03");
    EXPECT_EQ(p->TakeSent(), (Words{ProgramChangeMessage(1)}));

    Down("RTSH");
    Down("AE05");
    Up("RTSH");
    EXPECT_EQ(p->TakeSent(), (Words{SustainPedalMessage(true)}));  // AE05 still holds it
    // Back to mode I with the pedal held: its release still lifts it there.
    p->sound.SelectLayout(0);
    EXPECT_FALSE(state().OtherKeyMap);
    Up("AE05");
    EXPECT_EQ(p->TakeSent(), (Words{SustainPedalMessage(false)}));

    // Space in another map goes back to the mode in use before it.
    for (const int mode : {1, 0}) {
        p->sound.SelectLayout(mode);
        ASSERT_EQ(p->parts.keyMaps.Choose("test"), std::nullopt);
        Down("SPCE");
        EXPECT_FALSE(state().OtherKeyMap);
        EXPECT_EQ(state().ModeII, mode == 1);
    }
    ASSERT_EQ(p->parts.keyMaps.Choose("test"), std::nullopt);
    Down("AE04");
    EXPECT_TRUE(state().ModeII);
    EXPECT_EQ(p->keyboard.MapInUse().id, "mode-ii");
}

// Another map puts the keys held down first; so does going back to a mode from it.
TEST_F(KeyMapsTest, ChangingToAndFromAnotherMapReleasesTheKeysHeld) {
    Down("AC01");  // A in mode I
    p->TakeSent();
    Use("AB01 key 0\n");
    EXPECT_FALSE(state().KeyHeld[0]);
    EXPECT_FALSE(p->Lit(0));
    Down("AB01");
    EXPECT_EQ(p->TakeSent(), NoteOns({48}));
    p->sound.SelectLayout(1);
    EXPECT_EQ(p->TakeSent(), NoteOffs({48}));
    EXPECT_FALSE(p->Lit(0));
    Up("AB01");  // Y in mode II: nothing left to stop
    EXPECT_TRUE(p->TakeSent().empty());
    // A held A's late release finds nothing either.
    Up("AC01");
    EXPECT_TRUE(p->TakeSent().empty());
}

TEST_F(KeyMapsTest, FaultsAreLoggedOneEachAndAnUnreadableMapLeavesTheOneInUse) {
    {
        test::LogCapture log;
        Use("name Faulty\nAC01 key 300\nQQQQ key 1\nAC02 key 5\n");
        const std::string file = (Own() / "test.keymap").string();
        EXPECT_EQ(log.Warnings("vornic.keymaps"), 2);
        EXPECT_EQ(log.Warnings("vornic.keymaps", file + ":2: key index 300 is outside 0-127"), 1);
        EXPECT_EQ(log.Warnings("vornic.keymaps", file + ":3: unknown key name \"QQQQ\""), 1);
        Down("AC02");
        EXPECT_EQ(p->TakeSent(), NoteOns({53}));
        Up("AC02");
        p->TakeSent();
    }
    test::LogCapture log;
    WriteOwn("broken", "name Broken\nAC01 key 300\n");
    EXPECT_NE(p->parts.keyMaps.Choose("broken"), std::nullopt);
    EXPECT_NE(p->parts.keyMaps.Choose("missing"), std::nullopt);
    EXPECT_EQ(log.Warnings("vornic.keymaps", "the key map broken cannot be used"), 1);
    EXPECT_EQ(log.Warnings("vornic.keymaps", "Faulty stays in use"), 2);
    EXPECT_EQ(p->keyboard.MapInUse().name, "Faulty");
    Down("AC02");
    EXPECT_EQ(p->TakeSent(), NoteOns({53}));
}

// Keys lists the maps there are now between its separators, the one in use checked; a click
// plays one, and the close keeps it under Options, for after the mode is restored.
TEST_F(KeyMapsTest, TheKeysMenuListsTheMapsAndKeepsTheOneInUse) {
    Mnu& mnu = p->parts.chrome.MnuWindow();
    WriteOwn("broken", "name Broken\nAC01 key 300\n");
    auto listed = [&] {
        emit mnu.keysMenu->Opening();
        std::vector<std::string> items;
        bool in = false;
        for (forms::MenuItem* item : mnu.keysMenu->Items()) {
            if (item->Name() == "keyMapsSeparator" || item == mnu.editSeparator) {
                in = item != mnu.editSeparator;
                continue;
            }
            if (in) items.push_back(item->Caption().toStdString() + (item->Checked() ? " *" : ""));
        }
        return items;
    };
    auto item = [&](const char* id) {
        return mnu.keysMenu->Item(QStringLiteral("keyMap:") + QString::fromLatin1(id));
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"Mode I *", "Mode II", "Broken",
                                                  "Piano, two rows", "Wicki-Hayden"}));
    emit item("wicki-hayden")->Click();
    EXPECT_EQ(p->keyboard.MapInUse().id, "wicki-hayden");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Mode I", "Mode II", "Broken", "Piano, two rows",
                                                  "Wicki-Hayden *"}));
    // The map that cannot be read says so; the one in use stays.
    emit item("broken")->Click();
    ASSERT_EQ(p->boxes.shown.size(), 1u);
    EXPECT_NE(p->boxes.shown[0].text.find("Unable to read the key map \"broken\""),
              std::string::npos);
    EXPECT_EQ(p->keyboard.MapInUse().id, "wicki-hayden");

    p->parts.choices.Save();
    EXPECT_EQ(
        ReadRegString(p->store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "KeyMap").GetText(),
        "wicki-hayden");
    emit item("mode-ii")->Click();
    EXPECT_TRUE(state().ModeII);
    EXPECT_FALSE(state().OtherKeyMap);
    p->parts.choices.Restore();
    p->sound.SelectLayout(0);  // the first activation restores the mode
    p->parts.keyChoices.RestoreKeyMap();
    EXPECT_EQ(p->keyboard.MapInUse().id, "wicki-hayden");

    // Edit Key Map... opens the editor, and is not offered again while it is open.
    emit mnu.editKeyMapItem->Click();
    EXPECT_TRUE(p->parts.keyMapEditor.IsOpen());
    listed();
    EXPECT_FALSE(mnu.editKeyMapItem->Enabled());
}

// The editor, as its buttons and the keys drive it: the keys and the on-screen keyboard choose
// and play nothing while it is open; Save writes the user's file, over the text it read.
class KeyMapEditorTest : public KeyMapsTest {
  protected:
    KeyMapEditor& editor() { return p->parts.keyMapEditor; }
    void Click(int key) {
        const resources::KeyArea& a = resources::PLKeyAreas()[static_cast<size_t>(key)];
        const QPointF at(forms::TwipsToPixelsX(a.left + a.width / 2),
                         forms::TwipsToPixelsY(a.top + a.height - 120));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, p->pl.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&p->pl, &event);
        }
    }
};

TEST_F(KeyMapEditorTest, ChangesAKeyAndSavesACopyOfAShippedMap) {
    editor().Open();
    ASSERT_TRUE(editor().IsOpen());
    Click(4);  // no key chosen yet
    EXPECT_TRUE(editor().Prompt().startsWith("First press the computer key"))
        << editor().Prompt().toStdString();
    Down("AC01");
    EXPECT_TRUE(editor().Prompt().contains("AC01")) << editor().Prompt().toStdString();
    EXPECT_TRUE(editor().Prompt().contains("plays on-screen key 0 (C)"));
    EXPECT_TRUE(p->Lit(0));
    Click(4);
    EXPECT_TRUE(editor().Prompt().contains("plays on-screen key 4 (E)"));
    EXPECT_TRUE(p->Lit(4) && !p->Lit(0));
    EXPECT_EQ(p->parts.keyLabels.Text(4), "A");  // the labels show the map being changed
    Down("AE01");
    editor().ControlChosen(ControlAction::Panic);
    Down("AC02");
    editor().PlaysNothing();
    EXPECT_TRUE(p->Sent().empty()) << "nothing plays while the editor is open";

    ASSERT_TRUE(editor().Save());
    EXPECT_FALSE(editor().IsOpen());
    const std::string saved = Read(Own() / "mode-i.keymap");
    const std::string shipped = Read(p->parts.keyMaps.Folders().ShippedFolder() / "mode-i.keymap");
    // The shipped text with three lines changed: its comments are there.
    EXPECT_NE(saved.find("# The home row plays the white keys"), std::string::npos);
    // Each changed line keeps its comment; "Plays nothing" writes the word.
    EXPECT_NE(saved.find("\nAC01  key 4             # A: C\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nAE01  panic "), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nAC02  nothing           # S: D\n"), std::string::npos) << saved;
    EXPECT_NE(saved, shipped);

    // What plays is the saved map, as its file says.
    EXPECT_EQ(p->keyboard.MapInUse().id, "mode-i");
    Down("AC01");
    EXPECT_EQ(p->TakeSent(), NoteOns({52}));
    Up("AC01");
    p->TakeSent();
    Down("AC02");
    EXPECT_TRUE(p->TakeSent().empty());
    // The menu lists it once, in the place of the shipped one.
    EXPECT_TRUE(p->parts.keyMaps.Folders().Find("mode-i")->own);
}

// The editor says what a key does now, the control it runs where the map is silent about it
// included; "Plays nothing" writes the word that silences it, and on a key given twice leaves
// one line of it. A save with nothing changed writes nothing.
TEST_F(KeyMapEditorTest, PlaysNothingWritesTheWordAndASaveOfNothingWritesNothing) {
    editor().Open();
    ASSERT_TRUE(editor().Save()) << "nothing changed";
    EXPECT_FALSE(fs::exists(Own() / "mode-i.keymap")) << "no copy of the shipped map";

    WriteOwn("mine", "name Mine\r\nAC01  key 0   # A\r\nAC01  key 9   # twice\r\n");
    ASSERT_EQ(p->parts.keyMaps.Choose("mine"), std::nullopt);
    editor().Open();
    Down("HOME");
    EXPECT_TRUE(editor().Prompt().contains("plays Pitch bend up"))
        << editor().Prompt().toStdString();
    editor().PlaysNothing();
    EXPECT_TRUE(editor().Prompt().contains("plays nothing")) << editor().Prompt().toStdString();
    Down("AC01");
    editor().PlaysNothing();
    Down("AB01");  // neither named nor a control of its own: no line for it
    editor().PlaysNothing();
    Down("AC02");
    editor().ControlChosen(ControlAction::Octave, 2);
    ASSERT_TRUE(editor().Save());
    EXPECT_EQ(Read(Own() / "mine.keymap"),
              "name Mine\r\nAC01  nothing # A\r\nHOME  nothing\r\nAC02  octave 3\r\n");
    Down("HOME");
    Down("AC01");
    Up("AC01");
    Up("HOME");
    EXPECT_TRUE(p->TakeSent().empty());
    EXPECT_EQ(p->parts.expression.Bend().Target(), kPitchBendCentre);
}

// A chord key lights the on-screen keys it sounds while the editor has it chosen.
TEST_F(KeyMapEditorTest, AChordKeyLightsTheKeysItSounds) {
    Use("AC01 chord 60 64 67\nAC02 note 50\n");
    editor().Open();
    Down("AC01");
    for (int i = 0; i < 30; ++i) EXPECT_EQ(p->Lit(i), i == 12 || i == 16 || i == 19) << i;
    Down("AC02");
    for (int i = 0; i < 30; ++i) EXPECT_EQ(p->Lit(i), i == 2) << i;
    editor().Cancel();
}

TEST_F(KeyMapEditorTest, CancelChangesNothingAndAFailedSaveKeepsTheEditorOpen) {
    editor().Open();
    Down("AC01");
    Click(9);
    editor().Cancel();
    EXPECT_FALSE(fs::exists(Own() / "mode-i.keymap"));
    Down("AC01");
    EXPECT_EQ(p->TakeSent(), NoteOns({48}));
    Up("AC01");
    p->TakeSent();

    // The user's folder cannot be made: a file is in the way.
    fs::create_directories(Own().parent_path());
    std::ofstream(Own()) << "not a folder";
    editor().Open();
    Down("AC01");
    Click(9);
    EXPECT_FALSE(editor().Save());
    EXPECT_TRUE(editor().IsOpen());
    ASSERT_EQ(p->boxes.shown.size(), 1u);
    EXPECT_NE(p->boxes.shown[0].text.find("Unable to save the key map \"Mode I\""),
              std::string::npos);
    editor().Cancel();
    Down("AC01");
    EXPECT_EQ(p->TakeSent(), NoteOns({48}));
    fs::remove(Own());
}

// Without a mouse: Esc closes the editor and changes nothing, Shift+Esc takes Esc itself as the
// key to change (and Shift+Tab Tab), Tab goes from the keys to the list of what it plays (the
// on-screen keys in it), an arrow opens the list, a choice goes back to the keys, and Esc in the
// panel closes it. The prompt is said as it changes.
TEST_F(KeyMapEditorTest, TheEditorWorksFromTheKeyboard) {
    p->pl.show();
    QApplication::setActiveWindow(&p->pl);
    p->pl.Picture1->SetFocus();
    test::HeardAnnouncements heard;
    auto key = [&](QWidget* to, Qt::Key qtKey, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
        QCoreApplication::sendEvent(to, &event);
    };
    constexpr int16_t kEsc = 27, kShift = 1;

    editor().Open();
    QStringList said = heard.Take();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("Edit Key Map: Mode I. Press the computer key to change"))
        << said[0].toStdString();
    p->keyboard.Picture1_KeyDown(kEsc);
    EXPECT_FALSE(editor().IsOpen());
    EXPECT_EQ(heard.Take(), QStringList({"Key map editor closed, nothing changed"}));
    EXPECT_EQ(QApplication::focusWidget(), p->pl.Picture1);

    editor().Open();
    heard.Take();
    p->keyboard.Picture1_KeyDown(kEsc, kShift);
    ASSERT_EQ(editor().Chosen(), std::optional<int16_t>(kEsc));
    said = heard.Take();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("Esc (ESC) plays Panic")) << said[0].toStdString();

    // Shift+Tab takes Tab (the arpeggiator's key) in the same way.
    key(p->pl.Picture1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor().Chosen(), std::optional<int16_t>(9));
    p->keyboard.Picture1_KeyDown(kEsc, kShift);
    heard.Take();

    auto* list = editor().View()->findChild<QComboBox*>("KeyMapEditorControls");
    ASSERT_NE(list, nullptr);
    key(p->pl.Picture1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    key(list, Qt::Key_Down);
    EXPECT_TRUE(list->view()->isVisible()) << "an arrow opens the list and chooses nothing";
    list->hidePopup();
    EXPECT_EQ(editor().Map().Find(kEsc)->action.control, ControlAction::Panic);
    const int row = list->findText("On-screen key 4 (E)");
    ASSERT_GT(row, 0);
    emit list->activated(row);
    EXPECT_EQ(editor().Map().Find(kEsc)->action, KeyAction::OnScreenKey(4));
    EXPECT_EQ(QApplication::focusWidget(), p->pl.Picture1) << "back to the keys for the next";
    EXPECT_TRUE(heard.Take().join(" ").contains("plays on-screen key 4 (E)"));

    key(p->pl.Picture1, Qt::Key_Tab);
    key(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editor().IsOpen());
    EXPECT_FALSE(fs::exists(Own() / "mode-i.keymap"));
    p->pl.hide();
}

// Every line of the panel shows whole, whatever it says: no text is cut at its label's edge or
// hidden behind another control.
TEST_F(KeyMapEditorTest, NoLineOfTheEditorIsCut) {
    p->parts.keyMaps.Choose("piano-two-rows");
    editor().Open();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        QWidget* view = editor().View();
        const QList<QLabel*> labels = view->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        for (QLabel* label : labels) {
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_TRUE(view->rect().contains(label->geometry()));
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << label->text().toStdString();
            } else {
                for (const QString& line : label->text().split('\n'))
                    EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width())
                        << line.toStdString();
                EXPECT_LE(label->fontMetrics().height() * (label->text().count('\n') + 1),
                          label->height());
            }
            for (QWidget* other : view->findChildren<QWidget*>()) {
                if (other == label || other->isAncestorOf(label) || label->isAncestorOf(other) ||
                    other->parentWidget() != view || other->isHidden())
                    continue;
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << other->objectName().toStdString();
            }
        }
    };
    check("opened");
    Click(4);  // before a key: a word about it before the prompt
    check("the word before the prompt");
    Down("AD12");
    check("a key chosen");
    editor().Cancel();
}

}  // namespace
}  // namespace vornic
