#include "player/choices/OutputChoice.h"

#include "platform/forms/Menu.h"
#include "platform/logging/Log.h"
#include "player/handlers/Chrome.h"
#include "player/handlers/SoundControls.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"

namespace vornic {

void OutputChoice::ConnectLabel() {
    if (p_.pl.Label4)
        QObject::connect(p_.pl.Label4, &forms::Control::Click, this, [this] { Label4_Click(); });
}

void OutputChoice::Connect(Mnu& mnu) {
    connect(mnu.outputMenu, &forms::Menu::Opening, this, [this, &mnu] { FillOutputMenu(mnu); });
}

// The devices as the monitor last saw them (it looks again now, for the next time), and what is
// there but does not answer, greyed.
void OutputChoice::FillOutputMenu(Mnu& mnu) {
    forms::Menu& menu = *mnu.outputMenu;
    menu.Clear();
    p_.midi.Refresh();
    const std::string current = p_.midi.NameOf(p_.state.hMidiOut);
    for (const std::string& name : p_.midi.DeviceNames()) {
        forms::MenuItem* item = menu.AddItem(QString::fromStdString(name), CaptionOf(name));
        item->SetChecked(name == current);
        connect(item, &forms::MenuItem::Click, this, [this, name] { SwitchOutput(name); });
    }
    AddUnavailable(menu, p_.midi.Unavailable());
}

void OutputChoice::Label4_Click() {
    Mnu& mnu = p_.chrome.MnuWindow();
    const forms::TwipsRect label = p_.pl.Label4->Geometry();
    forms::PopupMenu(p_.pl, *mnu.outputMenu, label.left, label.top + label.height);
}

// By its name, in the list as it is now: a port that came or went since the menu was made does
// not shift it onto another device.
bool OutputChoice::OpenDevice(const std::string& name) {
    midi::HMIDIOUT handle = 0;
    if (p_.midi.OpenDevice(name, &handle) != midi::MMSYSERR_NOERROR) return false;
    p_.state.hMidiOut = handle;
    return true;
}

bool OutputChoice::SwitchOutput(const std::string& name) {
    const std::string now = p_.midi.NameOf(p_.state.hMidiOut);
    if (name == now) return true;
    // A failed switch goes back to what played and is kept: not to an output still starting.
    const std::string back = switched_ && starting_ ? beforeSwitch_ : now;
    // The held notes stop the way their keys' releases would, then the reset sends every
    // release still waiting: nothing keeps sounding on the old device.
    p_.held.Stop();
    p_.port.midiOutReset();
    p_.port.midiOutClose();
    if (!OpenDevice(name)) {
        const std::string& why = p_.midi.OpenProblem();
        qCWarning(lcMidi, "the MIDI output \"%s\" did not open%s: back to \"%s\"", name.c_str(),
                  why.empty() ? "" : (" (" + why + ")").c_str(), back.c_str());
        TellUser(p_.boxes, QStringLiteral("Unable to open the MIDI output \"%1\".")
                               .arg(QString::fromStdString(name)));
        GoBack(back);
        return false;
    }
    Opened(name, back, /*keep=*/true);
    return true;
}

void OutputChoice::Opened(const std::string& name, const std::string& back, bool keep) {
    switched_ = p_.state.hMidiOut;
    beforeSwitch_ = back;
    replacedChoice_.reset();
    p_.pl.Label4->SetCaption(QString::fromStdString(name));
    p_.sound.SendCurrentInstrument();
    starting_ = keep && !p_.midi.Started(switched_);
    if (keep && !starting_) Keep(name);
    if (onOpened) onOpened();
}

// The store is left as it is: a switch is kept only once its output plays, so it still names
// the output gone back to (or, after --output, what it named before).
void OutputChoice::GoBack(const std::string& back) {
    switched_ = 0;
    starting_ = false;
    if (back.empty() || !OpenDevice(back)) {
        if (!back.empty())
            qCWarning(lcMidi, "\"%s\" does not open again either: no MIDI output", back.c_str());
        p_.pl.Label4->SetCaption(QString());
        return;
    }
    // Nothing further back: should it fail too, the player is left without an output.
    Opened(back, std::string(), /*keep=*/false);
}

void OutputChoice::Keep(const std::string& name) {
    replacedChoice_ = p_.kept.MapperDevice();
    p_.kept.SetMapperDevice(name);
}

void OutputChoice::SwitchedOutputStarted(midi::HMIDIOUT handle) {
    if (handle == 0 || handle != switched_ || !starting_) return;
    starting_ = false;
    Keep(p_.midi.NameOf(handle));
}

bool OutputChoice::SwitchedOutputFailed(midi::HMIDIOUT handle) {
    if (handle == 0 || handle != switched_) return false;
    const std::string name = p_.midi.NameOf(handle);
    const std::string back = beforeSwitch_;
    // A device that lost its server after it played has said so already, and stays the kept
    // choice: its server may well come back.
    const bool lost = p_.midi.Lost(handle);
    const std::string where = back.empty() ? "no MIDI output" : "back to \"" + back + "\"";
    if (lost)
        qCInfo(lcMidi, "%s", where.c_str());
    else
        qCWarning(lcMidi, "the MIDI output \"%s\" stopped working: %s", name.c_str(),
                  where.c_str());
    TellUser(p_.boxes, (lost ? QStringLiteral("The MIDI output \"%1\" stopped working.")
                             : QStringLiteral("Unable to open the MIDI output \"%1\"."))
                           .arg(QString::fromStdString(name)));
    // Kept already, it gives the store back to what it named before.
    if (replacedChoice_ && !lost) p_.kept.SetMapperDevice(*replacedChoice_);
    p_.held.Stop();
    p_.port.midiOutReset();
    p_.port.midiOutClose();
    GoBack(back);
    return true;
}

void OutputChoice::OutputLost(midi::HMIDIOUT handle) {
    const std::string name = p_.midi.NameOf(handle);
    p_.held.Stop();
    p_.port.midiOutReset();
    p_.port.midiOutClose();
    p_.pl.Label4->SetCaption(QString());
    TellUser(p_.boxes,
             QStringLiteral("The MIDI output \"%1\" stopped working.\nChoose another one in the "
                            "menu's MIDI Output list.")
                 .arg(QString::fromStdString(name)));
}

}  // namespace vornic
