#pragma once
// The on-screen keyboard as screen readers know it: a group named "Keyboard" over the keyboard
// picture, whose thirty keys are each named by the note it plays now and the computer key that
// plays it ("C4, key A"), and are pressed while they sound: held from the computer keyboard or
// with the mouse (their indicator lit), or their note sounding otherwise (their ring shown: a
// note of a chord, the pedal, a release still ringing).
//
// The group is an empty widget that takes neither the mouse nor the focus and draws nothing.
// The keys' interfaces are made when an assistive technology first asks for them; only from
// then on are the indicators watched and the keys' changes told.

#include <QString>
#include <QWidget>

#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class KeyLabels;
class NoteNames;
class PL;
class SoundingKeys;

class AccessibleKeys {
  public:
    AccessibleKeys(PL& pl, const PlayerState& state, const PanelReadout& panel,
                   const KeyLabels& labels, const SoundingKeys& sounding);
    ~AccessibleKeys();
    AccessibleKeys(const AccessibleKeys&) = delete;
    AccessibleKeys& operator=(const AccessibleKeys&) = delete;

    // "C4, key A", "F sharp 5" (no computer key plays it in this mode), "no note" (out of the
    // MIDI range).
    QString KeyName(int index) const;
    // The key sounds: held down (its indicator lit) or its note sounding (its ring shown).
    bool KeyPressed(int index) const;

    // The keys play other notes, or other computer keys play them: their names are told again
    // (the octave, the transposition, the mode, the key mapping or the keymap changed).
    void Renamed();

    // The names of the keys' notes and drums: with them shown, a key where drums play says its
    // sound first ("Acoustic Snare, D2, key X").
    void UseNoteNames(const NoteNames* names) { noteNames_ = names; }

    // The group's widget, a child of PL.
    QWidget* Widget() const;

    static constexpr int kKeys = 30;

    // How the note of a MIDI note number is said: "C4" for 60, "C sharp 4" for 61.
    static QString NoteName(int note);

  private:
    PL& pl_;
    const PlayerState& state_;
    const PanelReadout& panel_;
    const KeyLabels& labels_;
    const SoundingKeys& sounding_;
    QWidget* area_;  // owned by PL; deleted with this part
    const NoteNames* noteNames_ = nullptr;
};

}  // namespace vornic
