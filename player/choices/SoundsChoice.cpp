/*
 * Keeps a list of sounds, its checked row and the name on the display in step with the output in
 * use. The dialog reads and changes a sound only through the functions in target_, so one window
 * can serve the instrument or whatever else is passed to Open. Rows carry the SoundFont's own bank
 * numbers, while sounds on the drum channel count from its first drum bank; the code converts
 * between the two when a row is chosen and when one is checked. Restore has to run before
 * AfterFirstActivation, which uses up the stored sound.
 */
#include "player/choices/SoundsChoice.h"

#include "platform/forms/Accessible.h"
#include "platform/forms/Menu.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"
#include "player/window/SoundsDialog.h"

namespace vornic {

namespace {

// Channel 10, where General MIDI plays drums.
constexpr uint8_t kDrumChannel = 9;

}  // namespace

// target_ starts as the instrument, so its functions can be called before the first Open. The
// naming function captures this object and is valid only while it lives.
SoundsChoice::SoundsChoice(Parts parts) : p_(parts), target_(Instrument()) {
    p_.sound.NameSoundsWith([this](Sound sound) { return NameOf(sound); });
}

// The dialog's callbacks capture this object, so it must not outlive it. If the parent window has
// already deleted the dialog, the QPointer is null and the delete does nothing.
SoundsChoice::~SoundsChoice() {
    delete dialog_.data();
}

void SoundsChoice::Connect(Mnu& mnu) {
    connect(mnu.soundsItem, &forms::MenuItem::Click, this, [this] { Open(); });
}

// Null has two meanings: another output is in use, or the synthesizer has no presets to give yet.
// Fill has to tell them apart and asks for the synthesizer itself.
midi::Presets SoundsChoice::SynthPresets() const {
    const midi::FluidSynthOut* synth = p_.midi.SynthOf(p_.state.hMidiOut);
    return synth ? synth->SoundFontPresets() : nullptr;
}

bool SoundsChoice::DrumChannel(uint8_t channel) {
    return (channel & 0x0F) == kDrumChannel;
}

std::optional<SoundControls::NamedSound> SoundsChoice::NameOf(Sound sound) const {
    return NameOn(sound, p_.state.Channel);
}

// The result keeps the channel's own bank count, not the SoundFont's. If the font lacks 8:004 on a
// melodic channel, 0:004 is looked up and returned with bank 0; if that is missing too, there is
// no name.
std::optional<SoundControls::NamedSound> SoundsChoice::NameOn(Sound sound, uint8_t channel) const {
    const midi::Presets presets = SynthPresets();
    if (!presets) return std::nullopt;
    // On the drum channel the synthesizer counts banks from its first bank of drum kits.
    const int offset = DrumChannel(channel) ? midi::kFirstDrumBank : 0;
    const midi::SoundFontPreset* preset = FindPreset(*presets, sound.bank + offset, sound.program);
    Sound plays = sound;
    if (!preset) {
        preset = FindPreset(*presets, offset, sound.program);
        plays.bank = 0;
    }
    if (!preset) return std::nullopt;
    return SoundControls::NamedSound{plays, QString::fromStdString(preset->name)};
}

bool SoundsChoice::PlaysDrumKit(Sound sound, uint8_t channel) const {
    if (DrumChannel(channel)) return false;
    const auto plays = NameOn(sound, channel);
    // Tests the bank that plays after the fallback, so a drum bank the font lacks does not count
    // as a kit.
    return plays && plays->sound.bank >= midi::kFirstDrumBank;
}

SoundsChoice::Target SoundsChoice::Instrument() {
    // Each function reads the state when called, so a channel changed while the window is open is
    // followed.
    return {QStringLiteral("Sounds"), [this] { return p_.sound.CurrentSound(); },
            [this] { return static_cast<uint8_t>(p_.state.Channel); },
            [this](Sound sound) { p_.sound.ChooseSound(sound); },
            [this](uint16_t bank) { p_.sound.SetBank(bank); }};
}

void SoundsChoice::Open() {
    Open(Instrument());
}

void SoundsChoice::Open(Target target) {
    // Set before Fill, which reads it. The callbacks below also go through target_ rather than the
    // argument, so they are connected once and still serve later targets.
    target_ = std::move(target);
    if (!dialog_) {
        dialog_ = new SoundsDialog(&p_.pl);
        dialog_->onChosen = [this](int bank, int program) {
            // Undoes the shift of the rows: with a first drum bank of 128, row 128:000 on the drum
            // channel is sent as bank 0. Without presets the rows are not shifted.
            const int offset =
                DrumChannel(target_.channel()) && SynthPresets() ? midi::kFirstDrumBank : 0;
            target_.choose({static_cast<uint16_t>(bank - offset), static_cast<uint8_t>(program)});
            // Moves the check first, because the announcement reads the checked row.
            ProgramSent();
            forms::Announce(dialog_, target_.title + QStringLiteral(": ") + dialog_->Checked());
        };
        dialog_->onBank = [this](int bank) {
            target_.setBank(static_cast<uint16_t>(bank));
            Fill();
        };
    }
    Fill();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

bool SoundsChoice::IsOpen() const {
    return dialog_ && dialog_->isVisible();
}

// The reverse of the shift in onChosen: bank 0 on the drum channel checks the row of the first
// drum bank. When the font has to fall back, the row checked is the sound that plays, not the one
// asked for.
SoundsDialog::Entry SoundsChoice::Checked() const {
    const Sound now = target_.current();
    const uint8_t channel = target_.channel();
    const auto plays = NameOn(now, channel);
    const Sound checked = plays ? plays->sound : now;
    const int offset = DrumChannel(channel) && SynthPresets() ? midi::kFirstDrumBank : 0;
    return {checked.bank + offset, checked.program, {}};
}

void SoundsChoice::Fill() {
    if (!dialog_) return;
    const Sound now = target_.current();
    const bool drums = DrumChannel(target_.channel());
    std::vector<SoundsDialog::Entry> entries;
    if (const midi::FluidSynthOut* synth = p_.midi.SynthOf(p_.state.hMidiOut)) {
        // While there are no presets the list stays empty and the loading text goes with it;
        // SoundsChanged fills it later.
        if (const midi::Presets presets = SynthPresets())
            for (const midi::SoundFontPreset& p : *presets)
                if (!drums || p.bank >= midi::kFirstDrumBank)
                    entries.push_back({p.bank, p.program, QString::fromStdString(p.name)});
        dialog_->List(target_.title + QStringLiteral(" of ") +
                          QString::fromStdString(synth->SoundFont().filename().string()),
                      std::move(entries), Checked(), std::nullopt,
                      QStringLiteral("The synthesizer is still loading its SoundFont: its sounds "
                                     "are listed once it plays."));
        return;
    }
    // The programs of the instrument list, in the bank that the bank number sets.
    if (p_.pl.List1)
        for (int program = 0; program < p_.pl.List1->ListCount() && program < 128; ++program) {
            QString name = p_.pl.List1->List(program);
            // Drops the number in front, as the row has its own: in "005 - Instrument 5" the dash
            // text is found at 3, and the name starts at 6.
            if (const int dash = name.indexOf(QStringLiteral(" - ")); dash >= 0)
                name = name.mid(dash + 3);
            entries.push_back({now.bank, program, name});
        }
    dialog_->List(target_.title + QStringLiteral(" of ") +
                      QString::fromStdString(p_.midi.NameOf(p_.state.hMidiOut)),
                  std::move(entries), Checked(), now.bank);
}

// The display is renamed even with the window closed; a closed window is filled again by Open.
void SoundsChoice::SoundsChanged() {
    p_.sound.NameCurrentSound();
    if (IsOpen()) Fill();
}

void SoundsChoice::ProgramSent() {
    // The rows are unchanged by a program change, so only the check moves.
    if (IsOpen()) dialog_->Check(Checked());
}

void SoundsChoice::Restore() {
    stored_ = p_.kept.Sounds().sound;
}

void SoundsChoice::AfterFirstActivation() {
    // The window's own instrument has gone out; a sound of another bank, or one the store
    // names otherwise, follows it.
    if (!stored_) return;
    const Sound now = p_.sound.CurrentSound();
    // A stored 0:005 sends nothing if program 5 is already in use, but 8:005 is sent, since its
    // bank differs from 0.
    if (stored_->bank != 0 || stored_->program != now.program) p_.sound.ChooseSound(*stored_);
    // Cleared so that a later call cannot bring the stored sound back over a newer choice.
    stored_.reset();
}

void SoundsChoice::Save() {
    SoundOptions options;
    options.sound = p_.sound.CurrentSound();
    p_.kept.SetSounds(options);
}

}  // namespace vornic
