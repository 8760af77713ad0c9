// The command line: the program's own options, the toolkit's options handed on untouched, and
// every wrong command line refused with one line that names what is wrong.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "player/app/CommandLine.h"

namespace vornic {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// An argv built from words, with "vornic" in front; the strings outlive the parse.
struct Argv {
    // The name goes in before any pointer is taken: inserting shifts the strings and may move them
    // to new storage, so pointers gathered earlier would point at the wrong text or at freed
    // memory. The closing null pointer is what C promises at argv[argc].
    explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "vornic");
        for (auto& w : words_) pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    CommandLine Read() {
        // The count comes from words_, not from pointers_, which is one longer for its null
        // pointer: for {"--help"} argc is 2 while pointers_ holds 3.
        return ReadCommandLine(static_cast<int>(words_.size()), pointers_.data());
    }
    // Owns the text that pointers_ points into, so it must stay unchanged once the constructor is
    // done. A copy of an Argv would still point into the strings of the one it was copied from.
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

std::vector<std::string> ToolkitWords(const CommandLine& line) {
    std::vector<std::string> words;
    // A std::string cannot be built from a null pointer, so the end mark gets a visible word. The
    // comparisons then also check that it is there, and in the last place.
    for (char* p : line.toolkitArgs) words.push_back(p ? p : "<null>");
    return words;
}

TEST(CommandLine, NoArgumentsRunsWithNothingChosen) {
    Argv argv({});
    const CommandLine line = argv.Read();
    EXPECT_EQ(line.action, Action::Run);
    EXPECT_TRUE(line.choices.recordFile.empty());
    EXPECT_TRUE(line.choices.outputDevice.empty());
    EXPECT_EQ(ToolkitWords(line), (std::vector<std::string>{"vornic", "<null>"}));
    // Two entries, the name and the null pointer, make an argc of 1.
    EXPECT_EQ(line.ToolkitArgc(), 1);
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollowsThem) {
    struct Case {
        std::vector<std::string> args;
        Action action;
    };
    // The reading stops at the first of these options, so the unknown option after --version and
    // the stray word after -h are not refused. What stands before them still has to be valid.
    const Case cases[] = {
        {{"--help"}, Action::ShowHelp},
        {{"-h"}, Action::ShowHelp},
        {{"--version"}, Action::ShowVersion},
        {{"-platform", "offscreen", "--help"}, Action::ShowHelp},
        {{"--output", "x", "--version", "--no-such-option"}, Action::ShowVersion},
        {{"-h", "stray"}, Action::ShowHelp},
    };
    for (const Case& c : cases) {
        Argv argv(c.args);
        // words_[0] is the program's name, so the label is the first argument; every row has at
        // least one.
        EXPECT_EQ(argv.Read().action, c.action) << argv.words_[1];
    }
}

TEST(CommandLine, RecordOutputAndInputTakeTheirValueEitherWay) {
    const fs::path cwd = fs::current_path();
    struct Case {
        std::vector<std::string> args;
        fs::path record;
        std::string output;
        // Rows that leave this out expect no input chosen.
        std::string input = {};
    };
    // The first '=' ends the option's name and the rest is the value as it stands: --output=a=b
    // gives "a=b". A relative recording path is expected under the current folder, an absolute one
    // unchanged.
    const Case cases[] = {
        {{"--record", "take.mid"}, cwd / "take.mid", ""},
        {{"--record=sub/take.mid"}, cwd / "sub/take.mid", ""},
        {{"--record", "/abs/take.mid"}, "/abs/take.mid", ""},
        {{"--output", "Vornic Synthesizer"}, "", "Vornic Synthesizer"},
        {{"--output=Midi Through:Midi Through Port-0"}, "", "Midi Through:Midi Through Port-0"},
        {{"--output", "MIDI File: /tmp/a.mid", "--record", "/tmp/b.mid"},
         "/tmp/b.mid",
         "MIDI File: /tmp/a.mid"},
        // A value is the next argument, whatever it looks like, as with getopt.
        {{"--output", "--weird"}, "", "--weird"},
        {{"--output=a=b"}, "", "a=b"},
        {{"--input", "JACK MIDI"}, "", "", "JACK MIDI"},
        {{"--input=None", "--output", "JACK MIDI"}, "", "JACK MIDI", "None"},
    };
    for (const Case& c : cases) {
        Argv argv(c.args);
        const CommandLine line = argv.Read();
        // A refused line has no choices worth comparing, so the test ends here and shows the
        // reason for the refusal.
        ASSERT_EQ(line.action, Action::Run) << line.error;
        EXPECT_EQ(line.choices.recordFile, c.record) << argv.words_[1];
        EXPECT_EQ(line.choices.outputDevice, c.output) << argv.words_[1];
        EXPECT_EQ(line.choices.inputDevice, c.input) << argv.words_[1];
        EXPECT_EQ(line.ToolkitArgc(), 1) << "the program's own options stay with the program";
    }
}

TEST(CommandLine, TheToolkitsOptionsPassInTheirOrderAroundTheProgramsOwn) {
    // The program's own options stand between the toolkit's, to show that taking them out leaves
    // the others in order. The toolkit's come in several shapes: one dash or two, a value as the
    // next word, a value after '=', and -reverse with none.
    Argv argv({"-platform", "xcb", "--record", "a.mid", "--display", ":3", "-style=fusion",
               "-reverse", "--output", "x", "-stylesheet", "look.qss", "-name", "keys"});
    const CommandLine line = argv.Read();
    ASSERT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(ToolkitWords(line),
              (std::vector<std::string>{"vornic", "-platform", "xcb", "--display", ":3",
                                        "-style=fusion", "-reverse", "-stylesheet", "look.qss",
                                        "-name", "keys", "<null>"}));
    // Of the 14 words given, --record, --output and their two values are taken out; the 10 left
    // and the program's name make 11.
    EXPECT_EQ(line.ToolkitArgc(), 11);
    // The very strings of argv, which the toolkit may reorder in place.
    EXPECT_EQ(line.toolkitArgs[1], argv.pointers_[1]);
}

TEST(CommandLine, AWrongCommandLineIsRefusedWithOneLineNamingTheFault) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Names must match in full: neither -platformx nor -help passes for a known option. After "--"
    // even --help is a plain argument, and the program takes none. An empty value counts as a
    // missing one, and a repeated option is refused even when both values are the same.
    const Case cases[] = {
        {{"--no-such-option"}, "unknown option '--no-such-option'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-help"}, "unknown option '-help'"},
        {{"-platformx"}, "unknown option '-platformx'"},
        {{"-platform=xcb"}, "unknown option '-platform=xcb'"},
        {{"song.mid"}, "unexpected argument 'song.mid'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--", "--help"}, "unexpected argument '--help'"},
        {{"--record"}, "option '--record' needs a value: FILE.mid"},
        {{"--record="}, "option '--record' needs a value: FILE.mid"},
        {{"--record", ""}, "option '--record' needs a value: FILE.mid"},
        {{"--output"}, "option '--output' needs a value: NAME"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--record", "a.mid", "--record=b.mid"}, "option '--record' given twice"},
        {{"--output", "a", "--output", "a"}, "option '--output' given twice"},
        {{"-platform"}, "option '-platform' needs a value"},
        {{"--display"}, "option '--display' needs a value"},
    };
    for (const Case& c : cases) {
        Argv argv(c.args);
        const CommandLine line = argv.Read();
        EXPECT_EQ(line.action, Action::Refuse) << c.error;
        EXPECT_EQ(line.error, c.error);
        // The text already matched the row, so this guards the rows themselves against an expected
        // message of two lines.
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, HelpNamesTheSettingsFileAndFitsAnEightyColumnTerminal) {
    const std::string help = HelpText("/home/someone/.config/vornic/registry.db");
    // The newline in the searched text shows that nothing follows the path on its line.
    EXPECT_NE(help.find("Settings: /home/someone/.config/vornic/registry.db\n"), std::string::npos);
    // The length checked below is in bytes, without the newline that getline drops. The settings
    // text with this path takes 50 of the 80.
    std::istringstream lines(help);
    std::string text;
    while (std::getline(lines, text)) EXPECT_LE(text.size(), 80u) << text;
    // getline reads a last line the same way with or without its newline, so the ending needs its
    // own check.
    EXPECT_EQ(help.back(), '\n');
}

TEST(CommandLine, VersionIsTheNameAndTheVersion) {
    // The neighbouring literals are joined by the compiler, so VORNIC_VERSION has to be a string
    // literal.
    EXPECT_EQ(VersionText(), "vornic " VORNIC_VERSION "\n");
}

TEST(CommandLine, ARecordingThatCannotBeWrittenAndAnOutputOrInputThatIsNotThereAreNamed) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("vornic-cl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    EXPECT_EQ(RecordFileProblem(folder / "take.mid"), "");
    // The check leaves the new, empty file behind, as the header says.
    EXPECT_TRUE(std::filesystem::exists(folder / "take.mid"));
    EXPECT_EQ(RecordFileProblem(folder / "no-such-folder" / "take.mid"),
              "No such file or directory");
    EXPECT_EQ(RecordFileProblem(folder), "it is a folder");
    // /dev/null exists and can be opened for writing, so a successful open alone would not be
    // enough to accept a path.
    EXPECT_EQ(RecordFileProblem("/dev/null"), "it is a device, not a file");
    std::filesystem::remove_all(folder);

    EXPECT_EQ(NoSuchOutput("Synth", {"Vornic Synthesizer", "Midi Through:Port-0"}),
              "no MIDI output is named \"Synth\"; the outputs here are \"Vornic Synthesizer\", "
              "\"Midi Through:Port-0\"");
    // With no names to list, the ending changes instead of leaving an empty list.
    EXPECT_EQ(NoSuchOutput("x", {}), "no MIDI output is named \"x\"; there is none here");
    EXPECT_EQ(NoSuchInput("Keys", {"None", "JACK MIDI"}),
              "no MIDI input is named \"Keys\"; the inputs here are \"None\", \"JACK MIDI\"");
}

// Which platform the toolkit would take, and whether it has a display to open: the X11 and
// Wayland platforms need one, any other is left to the toolkit.
TEST(CommandLine, NoDisplayIsFoundBeforeTheToolkitTriesOne) {
    const auto folder =
        fs::temp_directory_path() / ("vornic-display-" + std::to_string(::getpid()));
    // One call makes both folders: the outer one has no wayland-0 in it, the inner one gets it
    // next.
    fs::create_directories(folder / "with-socket");
    // wayland-0 is the name Wayland clients look for when WAYLAND_DISPLAY is unset. An ordinary
    // file is enough here, as the expected result rests on its being there, not on its kind.
    std::ofstream(folder / "with-socket" / "wayland-0").put('\n');
    const std::string bothUnset = "no display found: neither DISPLAY nor WAYLAND_DISPLAY is set";
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        std::string problem;  // empty: the toolkit may try
    };
    // A variable set to nothing counts as unset. With "wayland;xcb" one display of either kind
    // will do, while xcb alone is not helped by WAYLAND_DISPLAY. The -platform argument beats
    // QT_QPA_PLATFORM, and -display does the work of DISPLAY. The message names the platform when
    // one was asked for.
    const Case cases[] = {
        {{}, {}, bothUnset},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, bothUnset},
        {{{"DISPLAY", ":0"}}, {}, ""},
        {{{"WAYLAND_DISPLAY", "wayland-1"}}, {}, ""},
        {{{"XDG_RUNTIME_DIR", (folder / "with-socket").string()}}, {}, ""},
        {{{"XDG_RUNTIME_DIR", folder.string()}}, {}, bothUnset},
        {{}, {"-display", ":1"}, ""},
        {{}, {"--display", ":1", "--record", "x.mid"}, ""},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         {},
         "no display found: DISPLAY is not set (the platform asked for is xcb)"},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}},
         {},
         "no display found: WAYLAND_DISPLAY is not set (the platform asked for is wayland)"},
        {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, {}, ""},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}, ""},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}},
         {},
         bothUnset + " (the platform asked for is wayland;xcb)"},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, ""},
        {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {}, ""},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {"-platform", "offscreen"}, ""},
        {{{"DISPLAY", ":0"}},
         {"-platform", "wayland"},
         "no display found: WAYLAND_DISPLAY is not "
         "set (the platform asked for is wayland)"},
        // A value that looks like an option is still only a value.
        {{}, {"-title", "-platform", "-name", "offscreen"}, bothUnset},
    };
    for (const Case& c : cases) {
        // Has to outlive `line`, whose toolkit arguments point into these strings and are read
        // again by NoDisplayProblem.
        Argv argv(c.args);
        const CommandLine line = argv.Read();
        ASSERT_EQ(line.action, Action::Run);
        // Answers from the row alone, so the display of the machine running the test has no say. A
        // missing name gives null, as the real getenv does, and an empty value gives an empty
        // string.
        const auto getenv = [&c](const char* name) -> const char* {
            const auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        };
        // Spells out the row for a failure, for example "DISPLAY=:0 -platform wayland ".
        std::string shown;
        for (const auto& [name, value] : c.env) shown += name + "=" + value + " ";
        for (const auto& arg : c.args) shown += arg + " ";
        EXPECT_EQ(NoDisplayProblem(line, getenv), c.problem) << shown;
    }
    // Comes after the loop because the rows with XDG_RUNTIME_DIR look into this folder.
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vornic
