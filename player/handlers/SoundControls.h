#pragma once
// The sound controls of the main window: instrument and chord lists, octave buttons,
// transposition, layout buttons, panic and the two sliders. Every handler is also an ordinary
// procedure: the keyboard shortcuts and the start-up call the release and OnScroll handlers
// with button 1, no shift, position 0, 0, and each handler uses only the arguments it names,
// so a shortcut does exactly what the mouse does.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/midi/MidiSystem.h"
#include "player/engine/MidiPort.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"
#include "player/engine/Sound.h"
#include "player/handlers/Panel.h"

namespace vornic {

namespace forms {
class Image;
class Label;
class ListBox;
}  // namespace forms

class PL;
struct Sliders;

class SoundControls final : public Panel {
  public:
    SoundControls(PlayerState& state, PL& pl, Output& out, MidiOutput& port, Sliders& sliders);

    // Connects the panel's mouse events, the sliders' OnScroll and focus to the handlers below,
    // and keeps the lists from taking the keyboard focus away from Picture1.
    void Connect();

    // Instrument list button and chord list button.
    void Image2_MouseDown();
    void Image2_MouseUp();
    void Image3_MouseDown();
    void Image3_MouseUp();
    // The lists apply the selected entry when the mouse button goes up.
    void List1_MouseUp(int button = 1, int shift = 0, float x = 0, float y = 0);
    void List2_MouseUp(int button = 1, int shift = 0, float x = 0, float y = 0);
    // Octave buttons 0-8.
    void Image4_MouseDown(int index);
    void Image4_MouseUp(int index, int button = 1, int shift = 0, float x = 0, float y = 0);
    // Transposition down (Image5) and up (Image6).
    void Image5_MouseDown();
    void Image5_MouseUp();
    void Image6_MouseDown();
    void Image6_MouseUp();
    // Layout buttons: 0 mode I, 1 mode II.
    void Image8_MouseDown(int index);
    void Image8_MouseUp(int index, int button = 1, int shift = 0, float x = 0, float y = 0);
    // Panic.
    void Image9_MouseDown();
    void Image9_MouseUp();
    // The sliders.
    void mVOL_OnScroll();
    void Sus_OnScroll();
    void mVOL_GotFocus();
    void Sus_GotFocus();

    // The steps of the arrow keys: the instrument or chord type one up or down. At either end,
    // or when the list refuses the entry, nothing happens.
    void PreviousInstrument();
    void NextInstrument();
    void PreviousChordType();
    void NextChordType();

    // The handlers in words, for the keyboard and the start-up: each runs the release or
    // OnScroll handler it names with button 1, no shift keys, position 0, 0.
    void SelectOctave(int index) override;  // Image4_MouseUp
    void SelectLayout(int index) override;  // Image8_MouseUp
    void SwitchLayout();                    // the mode that is not selected now
    void ApplyInstrument() override;        // List1_MouseUp
    void SelectInstrument(int program);     // List1 selects it, then List1_MouseUp
    void PitchDown();                       // Image5_MouseUp
    void PitchUp();                         // Image6_MouseUp
    void Panic();                           // Image9_MouseUp
    void TakeVelocity() override;           // mVOL_OnScroll
    void TakeReleaseTime() override;        // Sus_OnScroll
    // The program change of the instrument selected now, as the instrument list sends it (a
    // new output or channel starts with it), after its bank select when its bank needs one.
    void SendCurrentInstrument();

    // A sound of the output's own list (the Sounds item): its bank select and program change go
    // out, the instrument list selects the program, and the display names the sound.
    void ChooseSound(Sound sound);
    // The bank the instrument list's programs come from (the bank number of outputs without a
    // list of their own): the instrument in use goes out again from it.
    void SetBank(uint16_t bank);
    // The bank and program in use; the program 0 while the list selects nothing.
    Sound CurrentSound() const;
    // How the output names its own sounds: the sound that plays for one asked for (a SoundFont
    // without the preset plays another) and its name; nothing for an output without names.
    struct NamedSound {
        Sound sound;
        QString name;
    };
    using SoundNames = std::function<std::optional<NamedSound>(Sound)>;
    void NameSoundsWith(SoundNames names) { soundNames_ = std::move(names); }
    // The display names the sound in use again: by the output's own name when it was chosen from
    // the output's list or its bank is not 0, else by the instrument list's entry.
    void NameCurrentSound();
    // The display's text for a sound: "004 - Electric Piano 1", "8:004 - Detuned EP 1".
    static QString SoundCaption(Sound sound, const QString& name);
    SliderCalls& mVOL() override;
    SliderCalls& Sus() override;

    // Called after a mode button's release chose mode I or II (the key labels follow it).
    void WhenLayoutSelected(std::function<void()> listener) {
        layoutSelected_ = std::move(listener);
    }
    // Called after each program change sent (controllers that a new instrument, channel or
    // output starts without go out again).
    void WhenProgramSent(std::function<void()> listener) { programSent_ = std::move(listener); }
    // Called by panic before the reset (the MIDI input lets go of its notes).
    void WhenPanic(std::function<void()> listener) { panic_ = std::move(listener); }
    // Called after the octave or the transposition changed: the keys play other notes now.
    void WhenNotesMoved(std::function<void()> listener) { notesMoved_ = std::move(listener); }
    // Called when the user moved a slider (with the mouse, or from a screen reader), the
    // velocity's or the release's, as it moves; `settled` once the move is over: a single step,
    // or the mouse button gone up after a drag.
    void WhenSliderMoved(std::function<void(bool velocity, bool settled)> listener) {
        sliderMoved_ = std::move(listener);
    }

  private:
    // A list button's release: the list shows or hides and selects the entry the label names.
    void ToggleList(forms::Image* button, forms::ListBox* list, forms::Label* label);
    // Selects the entry `by` away from the list's selection and names it on the label; false
    // (nothing changed) past either end, at 0 or `last`, or when the list refuses the entry.
    bool StepList(forms::ListBox* list, forms::Label* label, int by, int last);
    void StepTransposition(double by);
    void SendProgramChange(int index, bool alwaysBank = false);
    void FocusToPicture1();
    void SliderMoved(bool velocity);
    void SliderLetGo(bool velocity);

    PlayerState& state_;
    PL& pl_;
    Output& out_;
    MidiOutput& port_;
    Sliders& sliders_;
    std::function<void()> layoutSelected_;
    std::function<void()> programSent_;
    std::function<void()> panic_;
    std::function<void()> notesMoved_;
    std::function<void(bool, bool)> sliderMoved_;
    // A slider moved while the mouse held it, by velocity (1) and release (0).
    bool dragged_[2] = {false, false};
    SoundNames soundNames_;
    bool soundChosen_ = false;  // from the output's own list: named by its name
};

// What the note engine reads off the panel: the chord list's selection and the transposition.
class PanelOfPL : public PanelReadout {
  public:
    explicit PanelOfPL(const PL& pl) : pl_(pl) {}
    int ChordType() const override;
    std::string Transposition() const override;

  private:
    const PL& pl_;
};

}  // namespace vornic
