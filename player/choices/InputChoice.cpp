/*
 * Offers the MIDI inputs in a menu, opens the chosen one and keeps its name for the next start.
 * The menu is filled anew at each opening, and a click leads to SelectInput. storedInput_ is empty
 * for no input; Restore must fill it before StartInput can use it.
 */
#include "player/choices/InputChoice.h"

#include <vector>

#include "platform/forms/Accessible.h"
#include "platform/forms/Menu.h"
#include "player/handlers/MidiInput.h"
#include "player/window/Mnu.h"

namespace vornic {

void InputChoice::Connect(Mnu& mnu) {
    connect(mnu.inputMenu, &forms::Menu::Opening, this, [this, &mnu] { FillInputMenu(mnu); });
}

// None first, then the inputs as the monitor last saw them, and what does not answer, greyed.
void InputChoice::FillInputMenu(Mnu& mnu) {
    forms::Menu& menu = *mnu.inputMenu;
    menu.Clear();
    p_.midiInput.Refresh();
    const std::string current = p_.midiInput.Current();
    std::vector<std::string> names = {std::string(MidiInput::kNone)};
    for (std::string& name : p_.midiInput.Names()) names.push_back(std::move(name));
    for (const std::string& name : names) {
        forms::MenuItem* item = menu.AddItem(QString::fromStdString(name), CaptionOf(name));
        // An empty current name means no input is open, so None gets the check.
        item->SetChecked(current.empty() ? name == MidiInput::kNone : name == current);
        connect(item, &forms::MenuItem::Click, this, [this, name] { SelectInput(name); });
    }
    AddUnavailable(menu, p_.midiInput.Unavailable());
}

bool InputChoice::SelectInput(const std::string& name) {
    const std::string old = p_.midiInput.Current();
    if (p_.midiInput.Select(name)) {
        storedInput_ = name == MidiInput::kNone ? std::string() : name;
        // Picking what is already in use, or None with nothing open, is not announced.
        if (name != old && !(old.empty() && name == MidiInput::kNone))
            forms::Announce(QStringLiteral("MIDI input: %1").arg(QString::fromStdString(name)));
        return true;
    }
    TellUser(
        p_.boxes,
        QStringLiteral("Unable to open the MIDI input \"%1\".").arg(QString::fromStdString(name)));
    // Goes back to the earlier input; storedInput_ was not touched, so the failed choice is not
    // kept.
    if (!old.empty()) p_.midiInput.Select(old);
    return false;
}

void InputChoice::StartInput(const std::string& thisRun) {
    // A name given for this run goes first and is not stored, so Save still writes the earlier
    // choice.
    const std::string& name = thisRun.empty() ? storedInput_ : thisRun;
    if (!name.empty()) p_.midiInput.Select(name);
}

void InputChoice::Restore() {
    storedInput_ = p_.kept.Input();
}

void InputChoice::Save() {
    p_.kept.SetInput(storedInput_);
}

}  // namespace vornic
