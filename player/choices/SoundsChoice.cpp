#include "player/choices/SoundsChoice.h"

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

SoundsChoice::SoundsChoice(Parts parts) : p_(parts) {
    p_.sound.NameSoundsWith([this](Sound sound) { return NameOf(sound); });
}

SoundsChoice::~SoundsChoice() {
    delete dialog_.data();
}

void SoundsChoice::Connect(Mnu& mnu) {
    connect(mnu.soundsItem, &forms::MenuItem::Click, this, [this] { Open(); });
}

midi::Presets SoundsChoice::SynthPresets() const {
    const midi::FluidSynthOut* synth = p_.midi.SynthOf(p_.state.hMidiOut);
    return synth ? synth->SoundFontPresets() : nullptr;
}

bool SoundsChoice::DrumChannel() const {
    return p_.state.Channel == kDrumChannel;
}

std::optional<SoundControls::NamedSound> SoundsChoice::NameOf(Sound sound) const {
    const midi::Presets presets = SynthPresets();
    if (!presets) return std::nullopt;
    // On the drum channel the synthesizer counts banks from its first bank of drum kits.
    const int offset = DrumChannel() ? midi::kFirstDrumBank : 0;
    const midi::SoundFontPreset* preset = FindPreset(*presets, sound.bank + offset, sound.program);
    Sound plays = sound;
    if (!preset) {
        preset = FindPreset(*presets, offset, sound.program);
        plays.bank = 0;
    }
    if (!preset) return std::nullopt;
    return SoundControls::NamedSound{plays, QString::fromStdString(preset->name)};
}

bool SoundsChoice::PlaysDrumKit(Sound sound) const {
    if (DrumChannel()) return false;
    const auto plays = NameOf(sound);
    return plays && plays->sound.bank >= midi::kFirstDrumBank;
}

void SoundsChoice::Open() {
    if (!dialog_) {
        dialog_ = new SoundsDialog(&p_.pl);
        dialog_->onChosen = [this](int bank, int program) {
            const int offset = DrumChannel() && SynthPresets() ? midi::kFirstDrumBank : 0;
            p_.sound.ChooseSound(
                {static_cast<uint16_t>(bank - offset), static_cast<uint8_t>(program)});
        };
        dialog_->onBank = [this](int bank) {
            p_.sound.SetBank(static_cast<uint16_t>(bank));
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

void SoundsChoice::Fill() {
    if (!dialog_) return;
    const Sound now = p_.sound.CurrentSound();
    std::vector<SoundsDialog::Entry> entries;
    const bool synth = p_.midi.SynthOf(p_.state.hMidiOut) != nullptr;
    if (synth) {
        const midi::Presets presets = SynthPresets();
        const int offset = DrumChannel() ? midi::kFirstDrumBank : 0;
        if (presets)
            for (const midi::SoundFontPreset& p : *presets)
                if (!DrumChannel() || p.bank >= midi::kFirstDrumBank)
                    entries.push_back({p.bank, p.program, QString::fromStdString(p.name)});
        const auto plays = NameOf(now);
        const Sound checked = plays ? plays->sound : now;
        dialog_->List(QStringLiteral("Sounds of %1")
                          .arg(QString::fromStdString(
                              p_.midi.SynthOf(p_.state.hMidiOut)->SoundFont().filename().string())),
                      std::move(entries),
                      SoundsDialog::Entry{checked.bank + offset, checked.program, {}}, std::nullopt,
                      QStringLiteral("The synthesizer is still loading its SoundFont: its sounds "
                                     "are listed once it plays."));
        return;
    }
    // The programs of the instrument list, in the bank that the bank number sets.
    if (p_.pl.List1)
        for (int program = 0; program < p_.pl.List1->ListCount() && program < 128; ++program) {
            QString name = p_.pl.List1->List(program);
            if (const int dash = name.indexOf(QStringLiteral(" - ")); dash >= 0)
                name = name.mid(dash + 3);
            entries.push_back({now.bank, program, name});
        }
    dialog_->List(QStringLiteral("Sounds of %1")
                      .arg(QString::fromStdString(p_.midi.NameOf(p_.state.hMidiOut))),
                  std::move(entries), SoundsDialog::Entry{now.bank, now.program, {}}, now.bank);
}

void SoundsChoice::SoundsChanged() {
    p_.sound.NameCurrentSound();
    if (IsOpen()) Fill();
}

void SoundsChoice::ProgramSent() {
    if (!IsOpen()) return;
    const Sound now = p_.sound.CurrentSound();
    const auto plays = NameOf(now);
    const Sound checked = plays ? plays->sound : now;
    const int offset = DrumChannel() && SynthPresets() ? midi::kFirstDrumBank : 0;
    dialog_->Check(SoundsDialog::Entry{checked.bank + offset, checked.program, {}});
}

void SoundsChoice::Restore() {
    stored_ = p_.kept.Sounds().sound;
}

void SoundsChoice::AfterFirstActivation() {
    // The window's own instrument has gone out; a sound of another bank, or one the store
    // names otherwise, follows it.
    if (!stored_) return;
    const Sound now = p_.sound.CurrentSound();
    if (stored_->bank != 0 || stored_->program != now.program) p_.sound.ChooseSound(*stored_);
    stored_.reset();
}

void SoundsChoice::Save() {
    p_.kept.SetSounds({p_.sound.CurrentSound()});
}

}  // namespace vornic
