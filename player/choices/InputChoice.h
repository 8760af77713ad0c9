#pragma once
// The MIDI input: the menu's list of inputs (None first), the choice of one, and the input the
// run starts with. The choice is kept under the Options key.

#include <QObject>
#include <string>

#include "player/choices/MenuChoice.h"
#include "player/engine/MessageBoxes.h"
#include "player/settings/OptionsStore.h"

namespace vornic {

class MidiInput;

class InputChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        MidiInput& midiInput;
        MessageBoxes& boxes;
        OptionsStore& kept;
    };
    explicit InputChoice(Parts parts) : p_(parts) {}

    void Connect(Mnu& mnu) override;
    void Restore() override;
    void Save() override;

    // Listens to the MIDI input of that name from now on (None: to none), and keeps the choice.
    // The notes the old input held are released first. One that does not open gets a message,
    // and the player goes back to the input it had.
    bool SelectInput(const std::string& name);
    // Opens the input the run starts with: `thisRun` (the command line's --input) when given,
    // else the stored choice, which stays as it is either way. One that is not there leaves a
    // warning and no input.
    void StartInput(const std::string& thisRun);

  private:
    void FillInputMenu(Mnu& mnu);

    Parts p_;
    std::string storedInput_;  // the input kept under Options; empty for None
};

}  // namespace vornic
