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

    // The Sounds window, on the sounds of the output in use.
    void Open();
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
    // Whether `sound` plays a drum kit of the synthesizer's SoundFont (on a melodic channel).
    bool PlaysDrumKit(Sound sound) const;

  private:
    midi::Presets SynthPresets() const;
    bool DrumChannel() const;
    void Fill();

    Parts p_;
    QPointer<SoundsDialog> dialog_;
    std::optional<Sound> stored_;  // read by Restore, for AfterFirstActivation
};

}  // namespace vornic
