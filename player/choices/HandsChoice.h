#pragma once
// The Split and Layer menu: two hands on one keyboard (player/engine/Hands.h).
// - Split Keyboard: the keys below the split point play a part of their own, with its channel
//   (Lower Channel), its sound (Lower Sound..., the Sounds window for it), an octave shift of
//   -3 to +3 (Lower Octave) and a chord type (Lower Chord, Note by default). Set Split Point...
//   takes the next key pressed, on the computer keyboard or the on-screen one, as the first key
//   of the upper part, and splits there.
// - Layer: every note of the upper part also plays on a second channel (Layer Channel) with its
//   own sound (Layer Sound...) and a share of the velocity (Layer Velocity).
// Each part's sound goes out on its channel when it starts, when it changes and with every new
// output; the hands' state is kept under Options (SoundOptions.h). The key maps' words `split`
// and `layer` switch them from a key.
//
// A change never cuts a note: a key held across it is released as it was struck, on its
// channel. A layer switched off or moved stops what it held.

#include <QObject>
#include <functional>

#include "player/choices/HeldNotes.h"
#include "player/choices/MenuChoice.h"
#include "player/choices/SoundsChoice.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/Output.h"
#include "player/engine/PlayerState.h"
#include "player/engine/Sound.h"
#include "player/settings/OptionsStore.h"

namespace vornic {

class Expression;
class Keyboard;
class MouseKeys;

namespace forms {
class Menu;
}

class HandsChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        PlayerState& state;
        Output& out;
        Keyboard& keyboard;
        MouseKeys& mouseKeys;
        SoundsChoice& sounds;
        Expression& expression;  // its flash says what changed
        OptionsStore& kept;
    };
    explicit HandsChoice(Parts parts) : p_(parts) {}

    void Connect(Mnu& mnu) override;
    void ShowChoices(Mnu& mnu) override;
    void Restore() override;
    void AfterFirstActivation() override;
    void Save() override;

    void SetSplit(bool on);
    void ToggleSplit() { SetSplit(!p_.state.Hands.split); }
    // The upper part begins at on-screen key `index` (1-127); the keyboard splits there.
    void SetSplitKey(int index);
    // The next key pressed (computer or on-screen) sets the split point; Esc, or any key that
    // plays no on-screen key, leaves it as it was.
    void AskSplitPoint();
    bool AskingSplitPoint() const { return asking_; }
    void SetLowerChannel(int channel) { SetChannelOf(true, channel); }  // 1-16
    void SetLowerSound(Sound sound) { SetSoundOf(true, sound); }
    void SetLowerOctaves(int octaves);  // -3 to +3
    void SetLowerChord(int type);       // a row of the chord table
    void SetLayer(bool on);
    void ToggleLayer() { SetLayer(!p_.state.Hands.layer); }
    void SetLayerChannel(int channel) { SetChannelOf(false, channel); }  // 1-16
    void SetLayerSound(Sound sound) { SetSoundOf(false, sound); }
    void SetLayerVelocity(int percent);  // 10-200

    // The parts' sounds again, on their channels: a new output starts without them.
    void SendSounds();

    // Told after each change of the hands (the views follow: the keys' colours, rings, names
    // and the channel badge), and after a part's sound went out (what follows a program
    // change goes out again).
    std::function<void()> onChanged;
    std::function<void()> onSoundSent;

  private:
    struct PartOf;
    PartOf Part(bool lower);
    void SetChannelOf(bool lower, int channel);
    void SetSoundOf(bool lower, Sound sound);
    void Changed();
    // Shown on the face for a moment, and told to screen readers.
    void Say(const QString& title, const QString& value);
    void SendSound(bool lower);
    void EndAsking();
    void FillNumbers(forms::Menu* menu, const char* prefix, int low, int high,
                     const std::function<QString(int)>& caption,
                     const std::function<void(int)>& choose);

    Parts p_;
    bool asking_ = false;
};

}  // namespace vornic
