/*
 * Tests for reading key-map text, writing it back and keeping map files in folders. Most tests are
 * tables: a row gives some text and what must come of it, and a loop runs ReadKeyMap, WriteKeyMap
 * or KeyMapFolders on it under a SCOPED_TRACE that names the row. Reading turns text into entries
 * plus faults, and writing merges changed entries into the original text, so the write tests also
 * read their output back. The shipped-map tests need the keymaps folder beside the test binary,
 * while the folder tests build their own shipped and own folders in a temporary directory. The
 * tests share no state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/keypositions/KeyPositions.h"
#include "player/keymaps/KeyMap.h"
#include "player/keymaps/KeyMapFiles.h"
#include "tests/support/TempDir.h"

namespace vornic {
namespace {

namespace fs = std::filesystem;
using A = ControlAction;
using Kind = KeyAction::Kind;

// A name the key table does not know becomes code 0 instead of stopping the test, so a misspelt
// key shows up as a failed comparison of entries, not as an error here.
int16_t Code(const char* name) {
    return keyboard::KeyCodeOfName(name).value_or(0);
}

// Builds an expected entry from a key name. The last member is 0 in each entry made here, whatever
// line of the text the entry is compared with came from.
KeyMapEntry Entry(const char* key, KeyAction action) {
    return {Code(key), std::move(action), 0};
}

// Sets the fields by hand for the kinds that carry notes. Note and Chord share the same list, so
// the kind is what tells a single note from a chord of one.
KeyAction Notes(Kind kind, std::vector<uint8_t> notes) {
    KeyAction action;
    action.kind = kind;
    action.notes = std::move(notes);
    return action;
}

// The folder of the maps that come with the program, as the build lays it out beside it.
fs::path ShippedFolder() {
    // Resolving the link /proc/self/exe gives the real path of the running test, so the folder is
    // found from whatever directory the test is started in.
    return fs::canonical("/proc/self/exe").parent_path() / "keymaps";
}

// Makes the parent folders first, so a test can write into "shipped" or "own" without creating
// them. The stream is a temporary: it is flushed and closed at the end of the statement, and the
// next line of the test can read the whole file. Binary mode keeps line ends as given.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Text that must be read without one fault, with the name and the entries in the order of their
// lines.
TEST(ReadKeyMap, GoodLines) {
    struct Case {
        const char* what;
        std::string text;
        std::string name;
        std::vector<KeyMapEntry> entries;
    };
    // Octave buttons count from 1 in the text and from 0 in the action: "octave 1" is
    // Control(Octave, 0) and "octave 9" is 8. A note name is 12 * (octave + 1) plus its step, so
    // C#4 is 60 + 1 = 61, Bb-1 is 0 + 10 = 10 and g9 is 120 + 7 = 127, the highest. The long name
    // is cut by characters after escaping, not by bytes: its first part takes 26, with \x01
    // counted as four and each accented letter as one, then come 33 of the x's and the ellipsis,
    // 60 in all.
    const Case cases[] = {
        {"an on-screen key", "AC01 key 0", "", {Entry("AC01", KeyAction::OnScreenKey(0))}},
        {"names, words and key names in any case, blanks and tabs",
         "  Name   My map  \n\tac01\tKEY 5\nfk02 Octave 1\n",
         "My map",
         {Entry("AC01", KeyAction::OnScreenKey(5)),
          Entry("FK02", KeyAction::Control(A::Octave, 0))}},
        {"comments, blank lines, CR LF line ends and a byte-order mark",
         "\xEF\xBB\xBF# a map\r\n\r\nAB01 key 3   # C\r\nname Mine # ours\r\n",
         "Mine",
         {Entry("AB01", KeyAction::OnScreenKey(3))}},
        {"notes by number and by name; the # of a sharp is no comment",
         "AC01 note 60\nAC02 note C#4\nAC03 note Bb-1\nAC04 note g9",
         "",
         {Entry("AC01", Notes(Kind::Note, {60})), Entry("AC02", Notes(Kind::Note, {61})),
          Entry("AC03", Notes(Kind::Note, {10})), Entry("AC04", Notes(Kind::Note, {127}))}},
        {"a chord of its own",
         "AD01 chord C4 E4 G4 67",
         "",
         {Entry("AD01", Notes(Kind::Chord, {60, 64, 67, 67}))}},
        {"every control",
         "UP previous-instrument\nDOWN next-instrument\nLEFT previous-chord\n"
         "RGHT next-chord\nPGUP transpose-up\nPGDN transpose-down\nAE09 octave 9\n"
         "SPCE switch-mode\nFK01 mode-i\nFK12 mode-ii\nESC panic\nRTSH pedal",
         "",
         {Entry("UP", KeyAction::Control(A::PreviousInstrument)),
          Entry("DOWN", KeyAction::Control(A::NextInstrument)),
          Entry("LEFT", KeyAction::Control(A::PreviousChord)),
          Entry("RGHT", KeyAction::Control(A::NextChord)),
          Entry("PGUP", KeyAction::Control(A::PitchUp)),
          Entry("PGDN", KeyAction::Control(A::PitchDown)),
          Entry("AE09", KeyAction::Control(A::Octave, 8)),
          Entry("SPCE", KeyAction::Control(A::SwitchLayout)),
          Entry("FK01", KeyAction::Control(A::ModeI)), Entry("FK12", KeyAction::Control(A::ModeII)),
          Entry("ESC", KeyAction::Control(A::Panic)),
          Entry("RTSH", KeyAction::Control(A::SustainPedal))}},
        {"the expression controls, Caps Lock by its name",
         "FK05 bend-up\nFK06 Bend-Down\nAE11 modulation-up\nAE12 modulation-down\n"
         "TLDE velocity-down\nBKSL velocity-up\nLSGT pedal-latch\ncaps help",
         "",
         {Entry("FK05", KeyAction::Control(A::BendUp)),
          Entry("FK06", KeyAction::Control(A::BendDown)),
          Entry("AE11", KeyAction::Control(A::ModulationUp)),
          Entry("AE12", KeyAction::Control(A::ModulationDown)),
          Entry("TLDE", KeyAction::Control(A::VelocityDown)),
          Entry("BKSL", KeyAction::Control(A::VelocityUp)),
          Entry("LSGT", KeyAction::Control(A::PedalLatch)),
          Entry("CAPS", KeyAction::Control(A::Help))}},
        {"the other pedals, any controller, and sounds from a key",
         "AE01 sostenuto\nAE02 Soft\nAE03 cc 91 100\nAE04 CC 0 127\nAE05 cc-toggle 64\n"
         "AE06 program 40\nAE07 program 0\nAE08 bank 16383\nAE09 bank 8",
         "",
         {Entry("AE01", KeyAction::Control(A::SostenutoPedal)),
          Entry("AE02", KeyAction::Control(A::SoftPedal)),
          Entry("AE03", KeyAction::Control(A::Controller, 91, 100)),
          Entry("AE04", KeyAction::Control(A::Controller, 0, 127)),
          Entry("AE05", KeyAction::Control(A::ControllerToggle, 64)),
          Entry("AE06", KeyAction::Control(A::Program, 40)),
          Entry("AE07", KeyAction::Control(A::Program, 0)),
          Entry("AE08", KeyAction::Control(A::Bank, 16383)),
          Entry("AE09", KeyAction::Control(A::Bank, 8))}},
        {"a key that plays nothing, not even its control of every map",
         "HOME nothing\nCAPS Nothing # no latch",
         "",
         {Entry("HOME", KeyAction::Nothing()), Entry("CAPS", KeyAction::Nothing())}},
        {"a name as the menu shows it: tabs as blanks, control characters escaped, at most 60 "
         "characters",
         "name  Two\twords, a \x01 and \xC3\xA9t\xC3\xA9 " + std::string(60, 'x') + "\nAC01 key 0",
         "Two words, a \\x01 and \xC3\xA9t\xC3\xA9 " + std::string(59 - 26, 'x') + "\u2026",
         {Entry("AC01", KeyAction::OnScreenKey(0))}},
        {"several keys on one note, AC12 for the backslash key",
         "AC01 key 7\nAB05 key 7\nAC12 key 7",
         "",
         {Entry("AC01", KeyAction::OnScreenKey(7)), Entry("AB05", KeyAction::OnScreenKey(7)),
          Entry("BKSL", KeyAction::OnScreenKey(7))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyMapReading reading = ReadKeyMap(c.text);
        // Reporting each fault by itself puts its line number and text in the test output, where a
        // check for an empty list would only say that there were some.
        for (const KeyMapFault& fault : reading.faults)
            ADD_FAILURE() << fault.line << ": " << fault.what;
        EXPECT_EQ(reading.map.name, c.name);
        // The comparison covers order as well as content: entries must stand in the order of the
        // lines that gave them.
        EXPECT_EQ(reading.map.entries, c.entries);
    }
}

// Each bad line is one fault with its line number; it is skipped and the lines around it play.
TEST(ReadKeyMap, BadLinesAreReportedOneEachAndSkipped) {
    // One bad line and a piece of the message it must bring. The piece leaves the rest of the
    // wording free to change.
    struct Case {
        const char* line;
        const char* fault;  // a part of what the fault says
    };
    const Case cases[] = {
        {"XY01 key 1", "unknown key name \"XY01\""},
        {"AC02", "\"AC02\" is given nothing to play"},
        {"AC02 play 5", "unknown action \"play\""},
        {"AC02 key", "\"key\" takes one on-screen key index"},
        {"AC02 key 1 2", "\"key\" takes one on-screen key index"},
        {"AC02 key five", "\"five\" is not a key index"},
        {"AC02 key 128", "key index 128 is outside 0-127"},
        {"AC02 key -1", "key index -1 is outside 0-127"},
        {"AC02 key 99999999999999999999999", "is not a key index"},
        {"AC02 note 128", "note 128 is outside 0-127"},
        {"AC02 note G#9", "note G#9 is outside 0-127"},
        {"AC02 note C-2", "note C-2 is outside 0-127"},
        // Numbers far beyond any note are bounded before they are counted with.
        {"AC02 note C9223372036854775807", "note C9223372036854775807 is outside 0-127"},
        {"AC02 note Cb-9223372036854775808", "is outside 0-127"},
        {"AC02 note C99999999999999999999", "is not a note"},
        {"AC02 chord C4 G9223372036854775806", "is outside 0-127"},
        {"AC02 nothing at all", "\"nothing\" takes nothing after it"},
        {"AC02 pl\x01y", "unknown action \"pl\\x01y\""},
        {"AC02 note H4", "\"H4\" is not a note"},
        {"AC02 note", "\"note\" takes one note"},
        {"AC02 chord", "\"chord\" takes one to ten notes"},
        {"AC02 chord 1 2 3 4 5 6 7 8 9 10 11", "\"chord\" takes one to ten notes"},
        {"AC02 chord 60 200", "note 200 is outside 0-127"},
        {"AC02 octave 0", "\"octave\" takes an octave button, 1 to 9"},
        {"AC02 octave 10", "\"octave\" takes an octave button, 1 to 9"},
        {"AC02 octave", "\"octave\" takes an octave button, 1 to 9"},
        {"AC02 panic now", "\"panic\" takes nothing after it"},
        {"AC02 sostenuto 1", "\"sostenuto\" takes nothing after it"},
        {"AC02 cc 91", "\"cc\" takes a controller number and its value, each 0 to 127"},
        {"AC02 cc 91 100 1", "\"cc\" takes a controller number and its value"},
        {"AC02 cc 128 100", "\"cc\" takes a controller number and its value"},
        {"AC02 cc 91 -1", "\"cc\" takes a controller number and its value"},
        {"AC02 cc 91 99999999999999999999999", "\"cc\" takes a controller number"},
        {"AC02 cc-toggle", "\"cc-toggle\" takes a controller number, 0 to 127"},
        {"AC02 cc-toggle 200", "\"cc-toggle\" takes a controller number, 0 to 127"},
        {"AC02 program 128", "\"program\" takes a program number, 0 to 127"},
        {"AC02 program forty", "\"program\" takes a program number, 0 to 127"},
        {"AC02 bank 16384", "\"bank\" takes a bank number, 0 to 16383"},
        {"AC02 bank -9223372036854775808", "\"bank\" takes a bank number, 0 to 16383"},
        {"AC01 key 9", "AC01 is given twice (first on line 1): this line is skipped"},
        {"ac01 panic", "ac01 is given twice (first on line 1)"},
        {"name", "the name is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = std::string("AC01 key 0\n") + c.line + "\nAC03 key 4\n";
        const KeyMapReading reading = ReadKeyMap(text);
        // An ASSERT, since the next lines index the first fault and must not run on an empty list.
        ASSERT_EQ(reading.faults.size(), 1u);
        EXPECT_EQ(reading.faults[0].line, 2);
        EXPECT_NE(reading.faults[0].what.find(c.fault), std::string::npos)
            << reading.faults[0].what;
        // Both good lines survive and the bad one leaves no entry behind. For the duplicate rows
        // this also proves that the first line given for a key wins.
        EXPECT_EQ(reading.map.entries, (std::vector{Entry("AC01", KeyAction::OnScreenKey(0)),
                                                    Entry("AC03", KeyAction::OnScreenKey(4))}));
    }

    // Several faults: one each, in order; the first name holds.
    const KeyMapReading reading = ReadKeyMap("name One\nQQQQ key 1\nname Two\nAC01 key 300\n");
    ASSERT_EQ(reading.faults.size(), 3u);
    EXPECT_EQ(reading.faults[0].line, 2);
    EXPECT_EQ(reading.faults[1].line, 3);
    EXPECT_NE(reading.faults[1].what.find("named twice (first on line 1)"), std::string::npos);
    EXPECT_EQ(reading.faults[2].line, 4);
    EXPECT_EQ(reading.map.name, "One");
    // Both key lines were faulty, so there is a name but nothing to play. ReadKeyMap reports that
    // as an empty list; refusing such a map is left to the folder's Load, tested further down.
    EXPECT_TRUE(reading.map.entries.empty());
}

// The two modes of the program load from their files, and the files say exactly what the
// program's own tables say, controls and all: the format covers them.
TEST(ShippedKeyMaps, ModeIAndModeIIAreTheTablesOfTheProgram) {
    // Only the shipped folder is given, so a map of the user's with the same id cannot take the
    // place of the one under test.
    const KeyMapFolders folders(ShippedFolder(), {});
    for (const bool modeII : {false, true}) {
        const KeyMap builtIn = BuiltInModeMap(modeII);
        SCOPED_TRACE(builtIn.name);
        const KeyMapLoad load = folders.Load(builtIn.id);
        ASSERT_TRUE(load.map) << load.why;
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(load.faults.empty()) << load.faults.front();
        EXPECT_EQ(load.map->name, builtIn.name);
        EXPECT_EQ(load.map->id, builtIn.id);
        // Entries are compared in order, so a change to the program's table needs the same change
        // at the same place in the shipped file, and the other way round.
        EXPECT_EQ(load.map->entries, builtIn.entries);
    }
}

// Also pins which maps are shipped and their order in the list: a map added to the folder or
// renamed must be entered in the expected names below.
TEST(ShippedKeyMaps, AllReadWithoutAFault) {
    const std::vector<KeyMapFile> maps = KeyMapFolders(ShippedFolder(), {}).List();
    std::vector<std::string> names;
    for (const KeyMapFile& file : maps) {
        names.push_back(file.name);
        // Loads by the path that List gave, not by id, so it is the listed file itself that gets
        // checked.
        const KeyMapLoad load = KeyMapFolders::LoadFile(file.path, file.id);
        EXPECT_TRUE(load.map) << file.id << ": " << load.why;
        for (const std::string& fault : load.faults) ADD_FAILURE() << fault;
        EXPECT_FALSE(file.own);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Mode I", "Mode II", "Piano, two rows", "Wicki-Hayden"}));
}

// Wicki-Hayden over the four rows: a whole tone to the right, a fourth up a row; so a chord is
// one shape wherever it starts.
TEST(ShippedKeyMaps, WickiHaydenIsAWholeToneToTheRightAndAFourthUpARow) {
    const KeyMapLoad load = KeyMapFolders(ShippedFolder(), {}).Load("wicki-hayden");
    ASSERT_TRUE(load.map) << load.why;
    // Looks up the index a key plays. A failed lookup is an EXPECT because an ASSERT cannot be
    // used in a lambda that returns a value; the -1000 lies far outside the layout, so the checks
    // that follow fail too instead of following a null pointer.
    auto indexOf = [&](const std::string& key) {
        const KeyMapEntry* entry = load.map->Find(Code(key.c_str()));
        EXPECT_TRUE(entry && entry->action.kind == Kind::Key) << key;
        return entry ? entry->action.index : -1000;
    };
    // The rows from the bottom up with the number of keys in each; the position in this array is
    // the row number used in the formula below.
    const std::pair<const char*, int> rows[] = {{"AB", 10}, {"AC", 11}, {"AD", 12}, {"AE", 12}};
    int keys = 0;
    for (size_t r = 0; r < std::size(rows); ++r)
        for (int column = 1; column <= rows[r].second; ++column, ++keys) {
            // Key names have two digits, so column 3 of the first row is "AB03" and column 10 is
            // "AB10".
            const std::string key =
                std::string(rows[r].first) + (column < 10 ? "0" : "") + std::to_string(column);
            // Five semitones for each row up and two for each key to the right: AB01 is 0, AC02 is
            // 5 + 2 = 7, and AE12, the highest, is 15 + 22 = 37.
            EXPECT_EQ(indexOf(key), 5 * static_cast<int>(r) + 2 * (column - 1)) << key;
        }
    // 10 + 11 + 12 + 12 keys.
    EXPECT_EQ(keys, 45);
    // A major triad: the root, two keys to its right, and up to the right of the root.
    for (const auto& [root, third, fifth] :
         {std::tuple("AB01", "AB03", "AC02"), std::tuple("AB02", "AB04", "AC03"),
          std::tuple("AC05", "AC07", "AD06")}) {
        // From AB01 the third is AB03, index 4, and the fifth is AC02, index 7. From AC05 the
        // indices are 13, 17 and 20: other numbers, but the same distances.
        EXPECT_EQ(indexOf(third) - indexOf(root), 4) << root;
        EXPECT_EQ(indexOf(fifth) - indexOf(root), 7) << root;
    }
}

TEST(ShippedKeyMaps, PianoTwoRowsPlaysEveryKeyFromCOnce) {
    const KeyMapLoad load = KeyMapFolders(ShippedFolder(), {}).Load("piano-two-rows");
    ASSERT_TRUE(load.map) << load.why;
    // A multiset, so an index played by two keys shows up as one element too many, where a plain
    // set would hide it.
    std::multiset<int> indices;
    for (const KeyMapEntry& entry : load.map->entries)
        if (entry.action.kind == Kind::Key) indices.insert(entry.action.index);
    std::multiset<int> expected;
    // 37 indices, three octaves and the closing note. Entries of other kinds, such as controls,
    // are left out of the comparison.
    for (int i = 0; i <= 36; ++i) expected.insert(i);
    EXPECT_EQ(indices, expected);
    // The reverse lookup, from index to key, pins where the two rows start: the lower one at index
    // 0 and the upper one at 17.
    EXPECT_EQ(load.map->KeyCodeOfIndex(0), Code("AB01"));
    EXPECT_EQ(load.map->KeyCodeOfIndex(17), Code("AD01"));
}

// Writes maps with no original text to merge into, so each line comes from WriteKeyMap itself and
// has to be something ReadKeyMap accepts.
TEST(WriteKeyMap, AMapWrittenReadsBackTheSame) {
    KeyMap numbers;
    // Actions that carry numbers, among them one with two values and the highest bank, plus the
    // soft pedal, which carries none. The map has no name set, and reading it back must not give
    // it one.
    numbers.entries = {Entry("AE03", KeyAction::Control(A::Controller, 91, 100)),
                       Entry("AE05", KeyAction::Control(A::ControllerToggle, 64)),
                       Entry("AE06", KeyAction::Control(A::Program, 40)),
                       Entry("AE08", KeyAction::Control(A::Bank, 16383)),
                       Entry("AE09", KeyAction::Control(A::SoftPedal))};
    EXPECT_EQ(ActionText(numbers.entries[0].action), "cc 91 100");
    EXPECT_EQ(ActionText(numbers.entries[3].action), "bank 16383");
    for (const KeyMap& map : {BuiltInModeMap(false), BuiltInModeMap(true), numbers}) {
        const KeyMapReading reading = ReadKeyMap(WriteKeyMap(map));
        EXPECT_TRUE(reading.faults.empty());
        EXPECT_EQ(reading.map.name, map.name);
        EXPECT_EQ(reading.map.entries, map.entries);
    }
}

// The editor's save changes the lines of the keys it changed and nothing else of the file.
TEST(WriteKeyMap, EveryOtherLineOfTheFileStays) {
    // Two of these lines are faults, the second AC01 and the unknown XXXX. They give no entry in
    // the map, so the writer can keep them only by working from this text.
    const std::string original =
        "# my map\n"
        "name  Mine\n"
        "\n"
        "AC01  key 0   # A\n"
        "AC02  key 2   # S\n"
        "AC01  key 9   # twice: skipped\n"
        "XXXX  key 1   # unknown\n"
        "ESC   panic\n";
    KeyMap map = ReadKeyMap(original).map;
    map.Set(Code("AC02"), KeyAction::OnScreenKey(3));         // changed
    map.Set(Code("ESC"), std::nullopt);                       // taken out
    map.Set(Code("AB01"), KeyAction::Control(A::Octave, 2));  // new
    // Only AC02's action differs on its line, and the comment stays in its column. The ESC line is
    // gone, and AB01, which had no line, is added at the end, with octave value 2 written as
    // button 3.
    EXPECT_EQ(WriteKeyMap(map, original),
              "# my map\n"
              "name  Mine\n"
              "\n"
              "AC01  key 0   # A\n"
              "AC02  key 3   # S\n"
              "AC01  key 9   # twice: skipped\n"
              "XXXX  key 1   # unknown\n"
              "AB01  octave 3\n");
    // A map that was read and not touched must give its text back, skipped lines included.
    EXPECT_EQ(WriteKeyMap(ReadKeyMap(original).map, original), original);

    map.name = "Renamed";
    // The first 25 characters are the comment line (9), the new name line (14), the blank line (1)
    // and the first letter of the next line, enough to show that the name changed in place.
    EXPECT_EQ(WriteKeyMap(map, original).substr(0, 25), "# my map\nname  Renamed\n\nA");
    // The same map merged into another text: a name line is put at the top as there is none, AC01
    // already plays what the map says and keeps its own spacing, and the two keys without a line
    // follow in the order the map holds them.
    EXPECT_EQ(WriteKeyMap(map, "AC01 key 0\n"),
              "name  Renamed\nAC01 key 0\nAC02  key 3\nAB01  octave 3\n");
    // A file without a name is named by its id when read; that adds no name to it.
    KeyMap unnamed = ReadKeyMap("AC01 key 0\n").map;
    // A name equal to the id is taken as not set by the user, so no name line is written.
    unnamed.id = unnamed.name = "mine";
    EXPECT_EQ(WriteKeyMap(unnamed, "AC01 key 0\n"), "AC01 key 0\n");
}

// A save changes what it must and nothing else: a changed line keeps its indentation, its key
// name as written and its comment; a key changed or gone keeps no other line (the second line of
// a key given twice would play again once the first was gone); the file's line ends stay; a map
// that changed nothing gives the text back as it was, to the byte.
TEST(WriteKeyMap, OneLineAKeyChangedWithItsCommentIndentationAndLineEnds) {
    // The original text, an edit made on the map read from it, and the exact text that writing
    // must give.
    struct Case {
        const char* what;
        std::string original;
        std::function<void(KeyMap&)> change;
        std::string written;
    };
    // The comment's column is kept when the new action leaves room: "key 0" and three blanks take
    // 8 characters, as do "nothing" and one blank. In the tabbed row "key 2" and ten blanks become
    // "octave 3" and seven, 15 either way. In the last row AC01 is set to what its first line
    // already gives it, which counts as no change, so even the skipped second line stays.
    const Case cases[] = {
        {"plays nothing on a key given twice: its second line goes too",
         "AC01  key 0   # A\nAC02 key 2\nAC01  key 9   # twice\n",
         [](KeyMap& m) { m.Set(Code("AC01"), KeyAction::Nothing()); },
         "AC01  nothing # A\nAC02 key 2\n"},
        {"taken out on a key given twice: no line of it stays",
         "AC01 key 0\nac01 panic\nAC02 key 2\n",
         [](KeyMap& m) { m.Set(Code("AC01"), std::nullopt); }, "AC02 key 2\n"},
        {"indentation, the key's name as written, the comment's column",
         "\t  ac02\tkey 2          # S\n",
         [](KeyMap& m) { m.Set(Code("AC02"), KeyAction::Control(A::Octave, 2)); },
         "\t  ac02\toctave 3       # S\n"},
        {"an action that reaches the comment: one blank before it", "AC02 key 2 # S\n",
         [](KeyMap& m) { m.Set(Code("AC02"), KeyAction::Control(A::PreviousInstrument)); },
         "AC02 previous-instrument # S\n"},
        {"CR LF line ends stay, and a new key gets them",
         "# mine\r\nAC01 key 0 # A\r\nAC02 key 2\r\n",
         [](KeyMap& m) {
             m.Set(Code("AC01"), KeyAction::OnScreenKey(5));
             // AB01 has no line in the text, so this one is appended, while the change to AC01
             // above is made in its own line.
             m.Set(Code("AB01"), KeyAction::OnScreenKey(7));
         },
         "# mine\r\nAC01 key 5 # A\r\nAC02 key 2\r\nAB01  key 7\r\n"},
        {"no line end after the last line: a new key starts a line of its own", "AC01 key 0",
         [](KeyMap& m) { m.Set(Code("AB01"), KeyAction::OnScreenKey(7)); },
         "AC01 key 0\nAB01  key 7\n"},
        {"nothing changed: the text as it was, byte-order mark, faults and all",
         "\xEF\xBB\xBFname  Mine\r\n\r\nAC01 key 0\tfoo\nQQQQ key 3\r\nAC01 key 1", [](KeyMap&) {},
         "\xEF\xBB\xBFname  Mine\r\n\r\nAC01 key 0\tfoo\nQQQQ key 3\r\nAC01 key 1"},
        {"set to what it was: nothing changed", "AC01 key 0  # A\nAC01 key 1\n",
         [](KeyMap& m) { m.Set(Code("AC01"), KeyAction::OnScreenKey(0)); },
         "AC01 key 0  # A\nAC01 key 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyMap map = ReadKeyMap(c.original).map;
        c.change(map);
        const std::string written = WriteKeyMap(map, c.original);
        EXPECT_EQ(written, c.written);
        // It reads back as the map it was written from.
        EXPECT_EQ(ReadKeyMap(written).map.entries, map.entries);
    }
}

TEST(KeyMapFolders, ListFindLoadAndSave) {
    test::TempDir dir("keymaps");
    // Created before the files exist, so List and Load have to look at the disk when they are
    // called.
    const KeyMapFolders folders(dir / "shipped", dir / "own");
    Write(dir / "shipped" / "mode-i.keymap", "name Mode I\nAC01 key 0\n");
    Write(dir / "shipped" / "mode-ii.keymap", "name Mode II\nAB01 key 0\n");
    Write(dir / "shipped" / "zeta.keymap", "name Alpha\nAC01 key 1\n");
    Write(dir / "own" / "beta.keymap", "AC01 key 2\n");  // no name: its id names it
    // The same id as a shipped map. The user's file takes its place, so "Alpha" must not show up
    // in the list below.
    Write(dir / "own" / "zeta.keymap", "name Zeta, mine\nAC01 key 3\n");
    Write(dir / "own" / ".beta.keymap.AbC123", "left over by a save cut short\n");
    Write(dir / "own" / "notes.txt", "not a map\n");
    // A folder with the right ending is still no map and must not be listed, like the two files
    // above whose names do not end in .keymap.
    fs::create_directories(dir / "own" / "folder.keymap");

    std::vector<std::string> listed;
    for (const KeyMapFile& file : folders.List())
        listed.push_back(file.id + "=" + file.name + (file.own ? " (own)" : ""));
    // The two modes come first, although "beta" would sort before "Mode". The capital Z comes
    // after the small b, which a plain comparison of bytes would turn round.
    EXPECT_EQ(listed, (std::vector<std::string>{"mode-i=Mode I", "mode-ii=Mode II",
                                                "beta=beta (own)", "zeta=Zeta, mine (own)"}));

    const KeyMapLoad zeta = folders.Load("zeta");
    ASSERT_TRUE(zeta.map);
    EXPECT_EQ(zeta.map->entries, std::vector{Entry("AC01", KeyAction::OnScreenKey(3))});
    // Load also hands back the text of the file as it stands, the form WriteKeyMap takes as its
    // original.
    EXPECT_EQ(zeta.text, "name Zeta, mine\nAC01 key 3\n");

    // Save answers with an empty string when the file was written and with some message when it
    // refuses. The file goes to the user's folder, as the next line checks.
    EXPECT_EQ(folders.Save("gamma", "name Gamma\nAC01 key 4\n"), "");
    EXPECT_EQ(folders.Find("gamma")->path, dir / "own" / "gamma.keymap");
    EXPECT_EQ(folders.Load("gamma").map->name, "Gamma");
    // An id becomes part of a file name, so one with a path in it is refused. Joined to the user's
    // folder it would name escape.keymap one level up, which is the file looked for at the end.
    EXPECT_NE(folders.Save("../escape", "AC01 key 4\n"), "");
    EXPECT_NE(folders.Save("", "AC01 key 4\n"), "");
    EXPECT_FALSE(fs::exists(dir / "escape.keymap"));
}

// Load gives no map, only a reason, when nothing playable comes out. The faults found on the way
// are still returned, so the user can be told which lines were wrong.
TEST(KeyMapFolders, AMapThatCannotBeUsedAtAll) {
    test::TempDir dir("keymaps");
    const KeyMapFolders folders(dir / "shipped", dir / "own");
    Write(dir / "own" / "faults.keymap", "name Nothing\nAC01 key 300\nQQQQ key 1\n");
    // One byte over the limit, and all of it a comment. Without the size check it would fail with
    // the "no line of it" reason instead, so the expected message tells the two apart.
    Write(dir / "own" / "huge.keymap", std::string(KeyMapFolders::kLargestFile + 1, '#'));
    Write(dir / "own" / "empty.keymap", "");
    struct Case {
        const char* id;
        const char* why;
        size_t faults;
    };
    // Both key lines of "faults" are bad, which gives two faults. The other three fail without a
    // line to blame.
    for (const Case& c : {Case{"faults", "no line of it gives a key something to play", 2},
                          Case{"huge", "larger than 1 MiB", 0},
                          Case{"empty", "no line of it gives a key something to play", 0},
                          Case{"missing", "there is no key map \"missing\"", 0}}) {
        SCOPED_TRACE(c.id);
        const KeyMapLoad load = folders.Load(c.id);
        EXPECT_FALSE(load.map);
        EXPECT_NE(load.why.find(c.why), std::string::npos) << load.why;
        EXPECT_EQ(load.faults.size(), c.faults);
    }
    // The faults name the file and the line.
    EXPECT_EQ(folders.Load("faults").faults.front(),
              (dir / "own" / "faults.keymap").string() + ":2: key index 300 is outside 0-127");
    // LoadFile says "it" where Load, given an id, names the path, as the next test shows.
    const KeyMapLoad unreadable = KeyMapFolders::LoadFile(dir.path(), "dir");
    EXPECT_EQ(unreadable.why, "it is not a regular file");
}

// What is no map file says what it is, and is never waited on (a FIFO would block a read for
// ever); a file the system refuses says why; names with characters that draw nothing are shown
// escaped.
TEST(KeyMapFolders, WhatIsNoMapFileSaysWhyAndNamesAreShownEscaped) {
    test::TempDir dir("keymaps");
    const fs::path own = dir / "own";
    const KeyMapFolders folders(dir / "shipped", own);
    fs::create_directories(own / "folder.keymap");
    // With no writer at the other end, opening this for reading in the usual way would wait, so
    // its kind must be checked before it is opened.
    ASSERT_EQ(::mkfifo((own / "fifo.keymap").c_str(), 0600), 0);
    // The link leads to a device, so the check has to look at what a link points to and not at the
    // link alone.
    fs::create_symlink("/dev/null", own / "device.keymap");
    // A link to itself can never be resolved. Load treats it as a map that is not there, while
    // LoadFile, given the path, passes on the system's own error text.
    fs::create_symlink(own / "loop.keymap", own / "loop.keymap");
    // The file gives no name, so its id becomes the name, line feed and control character
    // included. Its second line is a fault, to show how the path is printed in a message.
    Write(own / "odd\nname\x01.keymap", "AC01 key 0\nQQQQ key 1\n");
    const struct {
        std::string id;
        std::string why;
    } cases[] = {
        {"folder", (own / "folder.keymap").string() + " is not a regular file"},
        {"fifo", (own / "fifo.keymap").string() + " is not a regular file"},
        {"device", (own / "device.keymap").string() + " is not a regular file"},
        {"loop", "there is no key map \"loop\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const KeyMapLoad load = folders.Load(c.id);
        EXPECT_FALSE(load.map);
        // Only the start of the reason is compared, so Load may add more after it.
        EXPECT_EQ(load.why.substr(0, c.why.size()), c.why) << load.why;
    }
    EXPECT_EQ(KeyMapFolders::LoadFile(own / "fifo.keymap", "fifo").why, "it is not a regular file");
    EXPECT_EQ(KeyMapFolders::LoadFile(own / "loop.keymap", "loop").why,
              "it cannot be read: Too many levels of symbolic links");

    // The id is passed with its raw characters, which is how the file is found. Escaping belongs
    // to what is shown: the name and the path in the fault.
    const KeyMapLoad odd = folders.Load("odd\nname\x01");
    ASSERT_TRUE(odd.map);
    EXPECT_EQ(odd.map->name, "odd\\x0Aname\\x01");
    ASSERT_EQ(odd.faults.size(), 1u);
    EXPECT_EQ(odd.faults[0],
              (own / "odd\\x0Aname\\x01.keymap").string() + ":2: unknown key name \"QQQQ\"");
    std::vector<std::string> names;
    for (const KeyMapFile& file : folders.List()) names.push_back(file.name);
    // The folder, the FIFO, the device and the looping link are all left out of the list, and
    // listing them must not block either.
    EXPECT_EQ(names, std::vector<std::string>{"odd\\x0Aname\\x01"});
}

// Two maps of one name are told apart in the menu: the user's says so, and two of the user's
// say their files.
TEST(KeyMapFolders, TwoMapsOfOneNameAreToldApart) {
    test::TempDir dir("keymaps");
    const KeyMapFolders folders(dir / "shipped", dir / "own");
    Write(dir / "shipped" / "mode-i.keymap", "name Mode I\nAC01 key 0\n");
    Write(dir / "shipped" / "other.keymap", "name Other\nAC01 key 0\n");
    Write(dir / "own" / "mine.keymap", "name Mode I\nAC01 key 1\n");
    Write(dir / "own" / "a.keymap", "name Twice\nAC01 key 1\n");
    Write(dir / "own" / "b.keymap", "name Twice\nAC01 key 2\n");
    Write(dir / "own" / "other.keymap", "name Other\nAC01 key 3\n");  // in the shipped one's place
    std::vector<std::string> names;
    for (const KeyMapFile& file : folders.List()) names.push_back(file.name);
    // The shipped map keeps its bare name and the user's is marked. Where both are the user's,
    // "(yours)" would not tell them apart, so the id is added. "Other" stays plain because the
    // user's file replaced the shipped one of that id, which leaves only one map of that name.
    EXPECT_EQ(names, (std::vector<std::string>{"Mode I", "Mode I (yours)", "Other",
                                               "Twice (yours: a)", "Twice (yours: b)"}));
}

}  // namespace
}  // namespace vornic
