#pragma once
// The Sounds item: every sound of the output in use, to choose the instrument from. The built-in
// synthesizer lists the presets of its SoundFont by bank and program (its variations and drum
// kits beyond bank 0), read on the synthesizer's own threads; on channel 10, where it plays drum
// kits only, its drum kits. Another output lists the 128 programs of the bank its bank number
// sets (0-16383), which goes out as bank select before every program change.
//
// The sound chosen names itself on the instrument display and is kept under Options (`Bank`,
// `Preset`); the start puts it in use after the window's own instrument. A SoundFont without
// that preset plays bank 0's program, and the synthesizer says so in one line.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "platform/midi/MidiSystem.h"
#include "platform/midi/synth/SoundFontPresets.h"
#include "player/choices/MenuChoice.h"
#include "player/engine/PlayerState.h"
#include "player/engine/Sound.h"
#include "player/handlers/SoundControls.h"
#include "player/settings/OptionsStore.h"
#include "player/window/SoundsDialog.h"

namespace vornic {

class PL;

class SoundsChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        PlayerState& state;
        PL& pl;
        midi::MidiSystem& midi;
        SoundControls& sound;
        OptionsStore& kept;
    };
    explicit SoundsChoice(Parts parts);
    ~SoundsChoice() override;

    void Connect(Mnu& mnu) override;
    void Restore() override;
    void AfterFirstActivation() override;
    void Save() override;

    // Whose sound the window chooses: the instrument in use, or a part's (Hands.h).
    struct Target {
        QString title;  // "Sounds", "Lower part's sound"
        std::function<Sound()> current;
        std::function<uint8_t()> channel;  // where it plays: on channel 10, drum kits
        std::function<void(Sound)> choose;
        std::function<void(uint16_t)> setBank;  // the bank number of other outputs
    };
    // The Sounds window, on the sounds of the output in use, for the instrument or a part.
    void Open();
    void Open(Target target);
    bool IsOpen() const;
    SoundsDialog* Dialog() const { return dialog_; }

    // The output's sounds came or changed (the synthesizer started, its SoundFont changed, the
    // output or the channel changed): the display and an open window follow.
    void SoundsChanged();
    // A program change went out: an open window checks the sound in use.
    void ProgramSent();

    // The name the output gives a sound, and the sound that plays for it: the SoundFont's preset
    // there, or bank 0's program where it has none. Nothing without a list of presets.
    std::optional<SoundControls::NamedSound> NameOf(Sound sound) const;
    // The same on `channel` (a part's).
    std::optional<SoundControls::NamedSound> NameOn(Sound sound, uint8_t channel) const;
    // Whether `sound` plays a drum kit of the synthesizer's SoundFont on `channel` (a melodic
    // one).
    bool PlaysDrumKit(Sound sound, uint8_t channel) const;

  private:
    midi::Presets SynthPresets() const;
    static bool DrumChannel(uint8_t channel);
    Target Instrument();
    // The entry of the sound the target plays.
    SoundsDialog::Entry Checked() const;
    void Fill();

    Parts p_;
    Target target_;
    QPointer<SoundsDialog> dialog_;
    std::optional<Sound> stored_;  // read by Restore, for AfterFirstActivation
};

}  // namespace vornic
