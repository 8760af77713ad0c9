// vornic: the computer keyboard as a MIDI keyboard.

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/forms/Contrast.h"
#include "platform/jack/JackClient.h"
#include "platform/logging/Log.h"
#include "platform/midi/file/MidiFileOut.h"
#include "platform/registry/Registry.h"
#include "platform/session/CloseRequests.h"
#include "player/app/CommandLine.h"
#include "player/app/Player.h"

int main(int argc, char** argv) {
    // Read before the toolkit starts: --help and --version need no display.
    vornic::CommandLine commandLine = vornic::ReadCommandLine(argc, argv);
    switch (commandLine.action) {
        case vornic::CommandLine::Action::ShowHelp:
            std::fputs(vornic::HelpText(vornic::registry::Registry::DefaultPath()).c_str(), stdout);
            return EXIT_SUCCESS;
        case vornic::CommandLine::Action::ShowVersion:
            std::fputs(vornic::VersionText().c_str(), stdout);
            return EXIT_SUCCESS;
        case vornic::CommandLine::Action::Refuse:
            std::fprintf(stderr, "vornic: %s (see vornic --help)\n", commandLine.error.c_str());
            return vornic::kExitUsage;
        case vornic::CommandLine::Action::Run:
            break;
    }
    const vornic::StartChoices& asked = commandLine.choices;
    // A recording, and a recorder as the output, must have a file to go into.
    for (const std::filesystem::path& file :
         {asked.recordFile, vornic::midi::MidiFileOut::PathFromName(asked.outputDevice)}) {
        if (file.empty()) continue;
        const std::string problem = vornic::RecordFileProblem(file);
        if (!problem.empty()) {
            std::fprintf(stderr, "vornic: cannot record into %s: %s\n", file.c_str(),
                         problem.c_str());
            return vornic::kExitUsage;
        }
    }

    // Without a display the toolkit would abort the process with a message of its own.
    const std::string noDisplay = vornic::NoDisplayProblem(commandLine, std::getenv);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "vornic: %s\n", noDisplay.c_str());
        return vornic::Lifecycle::kRefusedToStart;
    }

    vornic::UseLogLinePattern();
    vornic::KeepRecentProblems();
    int toolkitArgc = commandLine.ToolkitArgc();
    QApplication app(toolkitArgc, commandLine.toolkitArgs.data());
    QApplication::setApplicationName(QStringLiteral("vornic"));
    QApplication::setDesktopFileName(QStringLiteral("vornic"));
    // The main window's shut-down ends the process itself; a hidden window is no reason to.
    QApplication::setQuitOnLastWindowClosed(false);
    // The menus, the message boxes and the dialogs read under any theme, a dark one too.
    vornic::forms::KeepTextReadable();

    vornic::PlayerParts::Options options;
    options.addresses = {QStringLiteral(VORNIC_WEB_ADDRESS),
                         QStringLiteral(VORNIC_CONTACT_ADDRESS)};
    options.startChoices = commandLine.choices;
    // Ending the program ends the process at once: no further handler runs, nothing more is
    // saved. What was written is already in the store, and the MIDI output is closed.
    // A close exits with status 0, a start refused by a check (its message box shown) with 1.
    options.endProgram = [](int status) {
        // What the closing JACK output sent goes out, and the JACK client leaves, before the
        // process ends, unless the server hangs.
        vornic::jack::Leave(std::chrono::seconds(1));
        std::fflush(nullptr);
        std::_Exit(status);
    };
    vornic::Player player(std::move(options));
    if (!asked.outputDevice.empty() && !player.parts.midi.DeviceId(asked.outputDevice)) {
        std::fprintf(
            stderr, "vornic: %s\n",
            vornic::NoSuchOutput(asked.outputDevice, player.parts.midi.DeviceNames()).c_str());
        return vornic::kExitUsage;
    }
    if (!asked.inputDevice.empty() && asked.inputDevice != vornic::MidiInput::kNone) {
        std::vector<std::string> inputs = {std::string(vornic::MidiInput::kNone)};
        for (std::string& name : player.parts.midi.InputNames()) inputs.push_back(std::move(name));
        if (std::find(inputs.begin(), inputs.end(), asked.inputDevice) == inputs.end()) {
            std::fprintf(stderr, "vornic: %s\n",
                         vornic::NoSuchInput(asked.inputDevice, inputs).c_str());
            return vornic::kExitUsage;
        }
    }
    if (!player.Start()) return vornic::Lifecycle::kRefusedToStart;

    // Requests from the system (signals, the end of the desktop session) close the window the
    // way its Close button does, so the settings are saved and no note keeps sounding.
    vornic::session::CloseRequests closeRequests;
    QObject::connect(&closeRequests, &vornic::session::CloseRequests::CloseRequested,
                     [&player](int) { player.RequestClose(); });
    return app.exec();
}
