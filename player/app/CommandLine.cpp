/*
 * Turns argv into a CommandLine and builds the texts that go with it: the help, the version and
 * the one-line reasons for refusing a start. ReadCommandLine walks the arguments once, looking
 * each up first in the table of own options, which writes into the result, and then in the
 * toolkit's table, which collects argv pointers. The first problem ends the walk with
 * Action::Refuse and a message. NoDisplayProblem later walks the collected toolkit arguments with
 * the same lookup, so it needs a line that was read to its end. HelpText is laid out from the own
 * options' table, so a new entry there is both parsed and shown.
 */
#include "player/app/CommandLine.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/midi/file/MidiFileOut.h"

#ifndef VORNIC_VERSION
#error "VORNIC_VERSION is set by the build"
#endif

namespace vornic {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// One option of the program's own. Long options take their value as the next argument or
// after '=' (--record=take.mid).
struct OwnOption {
    std::string_view name;       // "--record"
    std::string_view shortName;  // "-h", or empty
    std::string_view valueName;  // "FILE.mid"; empty when it takes no value
    std::string_view help;       // the lines of its help, '\n' between them
    // Runs once the value has been checked: an option with a valueName gets a non-empty value, one
    // without gets an empty string. The lambdas in the table capture nothing, so they convert to
    // this plain pointer and the table can be constexpr.
    void (*apply)(CommandLine& line, const std::string& value);
};

// The order here is the order of the help, and an entry's position is its index in
// ReadCommandLine's `seen`.
constexpr OwnOption kOwnOptions[] = {
    {"--record", "", "FILE.mid",
     "also record all that goes to the MIDI output into this\n"
     "Standard MIDI File from the start; the output plays on",
     [](CommandLine& line, const std::string& value) {
         std::error_code ec;
         const fs::path absolute = fs::absolute(value, ec);
         // With the error_code overload a failed lookup of the current folder does not throw; the
         // path is then kept as it was typed.
         line.choices.recordFile = ec ? fs::path(value) : absolute;
     }},
    {"--output", "", "NAME",
     "play on this MIDI output for this run only, the stored\n"
     "choice stays: \"Vornic Synthesizer\", an ALSA sequencer\n"
     "port \"client:port\", \"JACK MIDI\", or\n"
     "\"MIDI File: /absolute/path.mid\"",
     [](CommandLine& line, const std::string& value) { line.choices.outputDevice = value; }},
    {"--input", "", "NAME",
     "play the notes of this MIDI input through the chord\n"
     "engine for this run only, the stored choice stays:\n"
     "\"JACK MIDI\", an ALSA sequencer source \"client:port\",\n"
     "\"Vornic:Input\", or None",
     [](CommandLine& line, const std::string& value) { line.choices.inputDevice = value; }},
    {"--help", "-h", "", "show this help and end",
     [](CommandLine& line, const std::string&) { line.action = Action::ShowHelp; }},
    {"--version", "", "", "show the version and end",
     [](CommandLine& line, const std::string&) { line.action = Action::ShowVersion; }},
};

// The window toolkit's own options (QGuiApplication, QApplication and the X11 platform), which
// it takes with one dash or two. They pass to the toolkit as they stand.
struct ToolkitOption {
    std::string_view name;  // with one dash
    bool takesValue;        // the next argument is its value
    // Without this, "-platform=xcb" is no match and ends as an unknown option.
    bool joinedValue;       // "-name=value" is taken too
};

constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", true, false},
    {"-platformpluginpath", true, false},
    {"-platformtheme", true, false},
    {"-plugin", true, false},
    {"-qwindowgeometry", true, false},
    {"-qwindowtitle", true, false},
    {"-qwindowicon", true, false},
    {"-reverse", false, false},
    {"-session", true, false},
    {"-style", true, true},
    {"-stylesheet", true, true},
    {"-widgetcount", false, false},
    {"-display", true, false},
    {"-geometry", true, false},
    {"-title", true, false},
    {"-icon", true, false},
    {"-name", true, false},
    {"-visual", true, false},
    {"-nograb", false, false},
    {"-dograb", false, false},
};

// Returns a pointer into kOwnOptions, or null when no entry matches. ReadCommandLine subtracts the
// table's start from it to get the index, so it must not become a pointer to a copy.
const OwnOption* FindOwn(std::string_view name) {
    const auto* found =
        std::find_if(std::begin(kOwnOptions), std::end(kOwnOptions), [&](const OwnOption& o) {
            return o.name == name || (!o.shortName.empty() && o.shortName == name);
        });
    return found == std::end(kOwnOptions) ? nullptr : found;
}

// The toolkit option that arg is, and whether arg carries its value after '='.
std::optional<std::pair<ToolkitOption, bool>> FindToolkit(std::string_view arg) {
    // One dash is dropped so that "--platform" compares equal to "-platform" in the table.
    if (arg.starts_with("--")) arg.remove_prefix(1);
    for (const ToolkitOption& option : kToolkitOptions) {
        if (arg == option.name) return std::pair{option, false};
        // The '=' must follow the name directly: "-stylesheet=a.qss" begins with "-style" too, but
        // the next character is 's', so the search goes on to "-stylesheet".
        if (option.joinedValue && arg.starts_with(option.name) &&
            arg.substr(option.name.size()).starts_with('='))
            return std::pair{option, true};
    }
    return std::nullopt;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The left column of an option's help: "-h, --help" or "    --record FILE.mid".
std::string Synopsis(const OwnOption& option) {
    // Four spaces take the place of "-h, ", so the long names line up whether or not there is a
    // short one.
    std::string text = option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
    text += option.name;
    if (!option.valueName.empty()) text += " " + std::string(option.valueName);
    return text;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
    // Static, and an array rather than a literal, because toolkitArgs holds a char* to it after
    // this function has returned.
    static char fallbackName[] = "vornic";
    CommandLine line;
    line.toolkitArgs.push_back(argc > 0 && argv[0] ? argv[0] : fallbackName);
    // Returns a copy of the line as filled so far. Choices read before the problem stay in it, and
    // toolkitArgs has no closing null pointer yet.
    const auto refuse = [&line](std::string why) {
        line.action = Action::Refuse;
        line.error = std::move(why);
        return line;
    };

    std::vector<bool> seen(std::size(kOwnOptions));
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // No positional arguments are taken, so after "--" whatever follows is refused, even
        // "--help".
        if (optionsEnded || arg == "-" || !arg.starts_with('-'))
            return refuse("unexpected argument " + Quoted(arg));
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // Only a double-dash argument is split at '='. With npos the substr below keeps the whole
        // argument: "--record=take.mid" gives the name "--record", "-h" stays "-h".
        const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const std::string_view name = arg.substr(0, equals);
        if (const OwnOption* own = FindOwn(name)) {
            std::optional<std::string> value;
            if (equals != std::string_view::npos) value = std::string(arg.substr(equals + 1));
            if (own->valueName.empty()) {
                if (value) return refuse("option " + Quoted(name) + " takes no value");
            } else {
                // The next argument is taken as it stands, even one that starts with a dash:
                // "--record --help" records into a file named "--help". Advancing i keeps the
                // value from being read as an option.
                if (!value && i + 1 < argc) value = argv[++i];
                // Catches both a missing last value and an empty one, as in "--record=".
                if (!value || value->empty())
                    return refuse("option " + Quoted(name) +
                                  " needs a value: " + std::string(own->valueName));
            }
            const auto index = static_cast<size_t>(own - std::begin(kOwnOptions));
            if (seen[index]) return refuse("option " + Quoted(own->name) + " given twice");
            seen[index] = true;
            own->apply(line, value.value_or(std::string()));
            // Arguments after this one are not looked at: "--help --bogus" shows the help, while
            // "--bogus --help" is refused. This return also leaves toolkitArgs without its closing
            // null pointer.
            if (line.action != Action::Run) return line;  // --help, --version: nothing more
            continue;
        }

        // The whole argument is passed, not `name`, because a joined value is recognised by its
        // '='.
        if (const auto toolkit = FindToolkit(arg)) {
            const auto& [option, joined] = *toolkit;
            line.toolkitArgs.push_back(argv[i]);
            if (option.takesValue && !joined) {
                if (i + 1 >= argc) return refuse("option " + Quoted(arg) + " needs a value");
                line.toolkitArgs.push_back(argv[++i]);
            }
            continue;
        }
        return refuse("unknown option " + Quoted(arg));
    }
    // ToolkitArgc() subtracts this element, so it holds only for a line that got here.
    line.toolkitArgs.push_back(nullptr);
    return line;
}

// Goes through the platforms asked for and returns empty at the first one that could open; the two
// needs flags gather what the others lacked, for the wording of the message.
std::string NoDisplayProblem(const CommandLine& line,
                             const std::function<const char*(const char*)>& getenv) {
    // A variable that is set but empty counts as not set.
    const auto set = [&getenv](const char* name) {
        const char* value = getenv(name);
        return value && *value;
    };
    std::string platforms = set("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "";
    bool displayOption = false;
    // The toolkit's arguments after the program's name, without the closing null pointer.
    const size_t count = line.toolkitArgs.empty() ? 0 : line.toolkitArgs.size() - 1;
    for (size_t i = 1; i < count; ++i) {
        const auto toolkit = FindToolkit(line.toolkitArgs[i]);
        // Steps over whatever has no separate value. The value must be skipped along with its
        // option, or "-title -platform" would read the title as an option.
        if (!toolkit || !toolkit->first.takesValue || toolkit->second || i + 1 >= count) continue;
        ++i;  // the option's value
        // A later -platform replaces an earlier one, and either replaces QT_QPA_PLATFORM.
        if (toolkit->first.name == "-platform") platforms = line.toolkitArgs[i];
        if (toolkit->first.name == "-display") displayOption = true;
    }

    // libwayland falls back to the socket wayland-0 when WAYLAND_DISPLAY is not set.
    const auto waylandSocket = [&] {
        if (set("WAYLAND_DISPLAY") || set("WAYLAND_SOCKET")) return true;
        std::error_code ec;
        // exists() with an error_code gives false on an error instead of throwing, so an
        // unreadable folder counts as no socket.
        return set("XDG_RUNTIME_DIR") &&
               fs::exists(fs::path(getenv("XDG_RUNTIME_DIR")) / "wayland-0", ec);
    };
    const bool x11 = set("DISPLAY") || displayOption;
    bool needsX11 = false, needsWayland = false;
    std::string_view rest = platforms;
    do {
        const size_t cut = rest.find(';');
        std::string_view platform = rest.substr(0, cut);
        // For "wayland;xcb" the first pass takes "wayland" and leaves "xcb"; the second finds no
        // ';' and leaves nothing, which ends the loop.
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        platform = platform.substr(0, platform.find(':'));  // "xcb:option=value"
        // An empty entry in a list, as in "wayland;;xcb", is skipped; `continue` still tests the
        // loop's condition. Only a wholly empty setting means the desktop's own platform.
        if (platform.empty() && !platforms.empty()) continue;
        if (platform.empty()) {  // the desktop's own
            if (x11 || waylandSocket()) return {};
            needsX11 = needsWayland = true;
        } else if (platform == "xcb") {
            if (x11) return {};
            needsX11 = true;
        } else if (platform.starts_with("wayland")) {
            if (waylandSocket()) return {};
            needsWayland = true;
        } else {
            // One platform that needs no display here settles the matter, even after others in the
            // list have failed.
            return {};
        }
    } while (!rest.empty());
    // Reached when every entry was empty, as for ";": nothing was found to need a display.
    if (!needsX11 && !needsWayland) return {};

    std::string why = "no display found: ";
    if (needsX11 && needsWayland)
        why += "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (needsX11)
        why += "DISPLAY is not set";
    else
        why += "WAYLAND_DISPLAY is not set";
    if (!platforms.empty()) why += " (the platform asked for is " + platforms + ")";
    return why;
}

std::string HelpText(const std::filesystem::path& settingsFile) {
    std::string text =
        "Usage: vornic [OPTION]...\n"
        "Plays notes and chords on the computer keyboard: a MIDI keyboard in a small\n"
        "window, sounding through the built-in synthesizer or any other MIDI output.\n"
        "\n"
        "Options:\n";
    size_t width = 0;
    // The widest synopsis sets the column: "    --record FILE.mid" is 4 + 8 + 1 + 8 = 21
    // characters, so each help text starts after 2 + 21 + 2 = 25.
    for (const OwnOption& option : kOwnOptions) width = std::max(width, Synopsis(option).size());
    for (const OwnOption& option : kOwnOptions) {
        std::string left = Synopsis(option);
        left.resize(width, ' ');
        std::string_view help = option.help;
        std::string indent = "  " + left + "  ";
        while (true) {
            const size_t cut = help.find('\n');
            text += indent + std::string(help.substr(0, cut)) + "\n";
            if (cut == std::string_view::npos) break;
            help.remove_prefix(cut + 1);
            // Lines after the first get blanks as wide as the synopsis with its two margins of
            // two.
            indent.assign(width + 4, ' ');
        }
    }
    text +=
        "\n"
        "The window toolkit's own options are taken as well, for instance\n"
        "-platform wayland or -display :1.\n"
        "\n"
        "Keys: mode I plays on the home row and the row above it, mode II on the four\n"
        "rows of letters and digits; Space switches between them, Esc stops every note.\n"
        "The digits 1-9 choose the octave in mode I, F2-F10 in mode II; Up and Down\n"
        "step the instrument, Left and Right the chord, Page Up and Page Down transpose\n"
        "by a semitone, and either Shift key is the sustain pedal.\n"
        "\n"
        "Settings: " +
        settingsFile.string() +
        "\n"
        "  ($XDG_CONFIG_HOME/vornic/registry.db; vornic-reg reads and changes them)\n"
        "Exit status: 0 when Vornic was closed, 1 when it could not start (no display,\n"
        "another copy runs, or no MIDI output opens), 2 for a wrong command line.\n"
        "More in the manual page: man vornic\n";
    return text;
}

std::string VersionText() {
    // The literals are joined at compile time, so VORNIC_VERSION must be defined as a quoted
    // string.
    return "vornic " VORNIC_VERSION "\n";
}

std::string RecordFileProblem(const std::filesystem::path& file) {
    return midi::MidiFileOut::WriteProblem(file);
}

namespace {

// `what` is put into the plural by adding an "s", so it must be a noun that allows this. For
// "output" and the names A and B the line ends: the outputs here are "A", "B".
std::string NoSuch(const char* what, const std::string& name,
                   const std::vector<std::string>& present) {
    std::string line = std::string("no MIDI ") + what + " is named \"" + name + "\"; ";
    if (present.empty()) return line + "there is none here";
    line += std::string("the ") + what + "s here are";
    for (size_t i = 0; i < present.size(); ++i)
        line += (i == 0 ? " \"" : ", \"") + present[i] + "\"";
    return line;
}

}  // namespace

std::string NoSuchOutput(const std::string& name, const std::vector<std::string>& present) {
    return NoSuch("output", name, present);
}

std::string NoSuchInput(const std::string& name, const std::vector<std::string>& present) {
    return NoSuch("input", name, present);
}

}  // namespace vornic
