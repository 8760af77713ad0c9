#pragma once
// The program's command line. Its own options come from one table; the window toolkit's own
// options (-platform NAME, -display HOST:N, ...) are recognised and handed on to the toolkit
// unchanged. It is read before the toolkit starts, so --help and --version answer without a
// display, and a mistyped option is refused before any window is made.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vornic {

// What the command line asks of this run; an empty member was not asked for.
struct StartChoices {
    // --record: also record everything sent to the MIDI output into this Standard MIDI File,
    // from the start (made absolute against the folder the program was started in).
    std::filesystem::path recordFile;
    // --output: the MIDI output device for this run only, named as the MIDI output list names
    // it; the stored choice stays as it is.
    std::string outputDevice;
    // --input: the MIDI input for this run only, named as the MIDI Input list names it ("None"
    // for none); the stored choice stays as it is.
    std::string inputDevice;
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    StartChoices choices;
    // Refuse: why, in one line, without the program's name.
    std::string error;
    // The program's name and the toolkit's own arguments in their order, ended by a null
    // pointer: what the toolkit gets as its argv. The pointers point into the argv read.
    std::vector<char*> toolkitArgs;

    int ToolkitArgc() const { return static_cast<int>(toolkitArgs.size()) - 1; }
};

// The exit status of a refused command line.
inline constexpr int kExitUsage = 2;

CommandLine ReadCommandLine(int argc, char** argv);

// Why --record cannot write its file (a folder or a device, a missing folder, no right to
// write there), in a few words; empty when it can. A file that was not there is left there,
// empty.
std::string RecordFileProblem(const std::filesystem::path& file);
// The line that refuses an --output no device has: the names there are to choose from.
std::string NoSuchOutput(const std::string& name, const std::vector<std::string>& present);
// The same for --input; `present` are the inputs there are ("None" among them).
std::string NoSuchInput(const std::string& name, const std::vector<std::string>& present);

// Why the window toolkit would find no display to open, in one line that names the variables
// it looked for; empty when there is one to try. The platforms are taken the way the toolkit
// takes them: -platform, else QT_QPA_PLATFORM ("wayland;xcb" tries each), else the desktop's
// own (X11 or Wayland). Only X11 and Wayland need a display here: any other platform
// (offscreen, vnc, eglfs, ...) is left to the toolkit. `getenv` reads the environment.
std::string NoDisplayProblem(const CommandLine& line,
                             const std::function<const char*(const char*)>& getenv);

// What --help prints: usage, the options and where the settings live.
std::string HelpText(const std::filesystem::path& settingsFile);
// What --version prints.
std::string VersionText();

}  // namespace vornic
