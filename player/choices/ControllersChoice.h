#pragma once
// The Controllers item: a small window with a slider for each knob of kControllerKnobs (volume,
// pan, expression, reverb, chorus). A knob moved goes out at once, like the modulation, on the
// channel (and the parts' channels) and into the recording; once set it goes out again after
// every program change (a new instrument, channel or output starts without it) and is kept
// under Options by its name.

#include <QObject>
#include <QPointer>
#include <array>
#include <optional>

#include "player/choices/MenuChoice.h"
#include "player/engine/ControllerKnobs.h"
#include "player/engine/Output.h"
#include "player/settings/OptionsStore.h"
#include "player/window/ControllersDialog.h"

namespace vornic {

class PL;

class ControllersChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        PL& pl;
        Output& out;
        OptionsStore& kept;
    };
    explicit ControllersChoice(Parts parts) : p_(parts) {}
    ~ControllersChoice() override;

    void Connect(Mnu& mnu) override;
    void Restore() override;
    void Save() override;

    void Open();
    ControllersDialog* Dialog() const { return dialog_; }

    // Knob `index` (of kControllerKnobs) set to `value`: it goes out, and is shown.
    void Set(int index, int value);
    // Where a knob stands: nothing until it has been set.
    std::optional<uint8_t> Value(int index) const;
    // After a program change: every knob that has been set, again.
    void AfterProgramChange();

  private:
    Parts p_;
    std::array<std::optional<uint8_t>, kControllerKnobs.size()> values_{};
    QPointer<ControllersDialog> dialog_;
};

}  // namespace vornic
