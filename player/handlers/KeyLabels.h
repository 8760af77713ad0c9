#pragma once
// The key labels: written small on each key of the on-screen keyboard, the computer key that
// plays it in the key map in use (mode I, mode II or another) and with the key mapping in use,
// so a new player sees where to put the fingers. Where several keys play one, the map's first
// names it. A key of the map that plays a note or a chord of its own labels the on-screen keys
// that sound those notes now (with the octave and the transposition), where no key plays them. By
// letter a key is labelled with the letter or digit of the map; by position with what the user's
// keyboard layout prints on the physical key that plays it (platform/keyboard/KeyLegends.h: read
// from the window system's keymap, a US keyboard's legends where it cannot be read). Where the
// platform does not tell a key's place, keys play by letter, and so the labels read.
//
// The labels lie over the keys but take neither the mouse (the mouse plays the keys) nor the
// keyboard focus. Hidden, they cost nothing: nothing is drawn, no keymap is read or watched.

#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/forms/Twips.h"
#include "platform/keyboard/KeyLegends.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"
#include "player/keymaps/KeyMap.h"

class QWidget;

namespace vornic {

class Keyboard;
class PL;
class KeyLabelsView;

class KeyLabels {
  public:
    // Shown, for the mode and mapping in use.
    KeyLabels(PL& pl, const PlayerState& state, const PanelReadout& panel,
              const Keyboard& keyboard);
    ~KeyLabels();
    KeyLabels(const KeyLabels&) = delete;
    KeyLabels& operator=(const KeyLabels&) = delete;

    void SetShown(bool shown);
    bool Shown() const { return shown_; }

    // The labels follow the map and the mapping in use: the mode buttons (Space and the
    // start-up's restore too), a change of the map and one of the mapping call it.
    void Refresh();
    // While set, the labels show this map instead of the one in use (the key map editor's map
    // as it is being changed); null goes back to the map in use.
    void ShowMap(const KeyMap* map);

    // The label of on-screen key `index` (0-29); empty for a key that no computer key plays
    // in the map in use, and while the labels are hidden.
    QString Text(int index) const;
    // What the labels call the computer key `keyCode`, shown or not.
    QString KeyName(int16_t keyCode) const;
    // The same, shown or not: the computer key that plays on-screen key `index` now.
    QString Legend(int index) const;

    // Where the legends of the user's keyboard come from: the window system's keymap unless a
    // test says otherwise. Asked when a label by position is next written, and again after
    // every change of the keymap.
    using LegendSource = std::function<std::optional<keyboard::KeyLegends>()>;
    void SetLegendSource(LegendSource source);

    // The on-screen keys (0-29) that sound these notes now, with the octave and the
    // transposition.
    std::vector<int> KeysOfNotes(const std::vector<uint8_t>& notes) const;

    // A second line on the keys, under the labels (the keys' notes): its text for key `index`,
    // empty for none; the view shows while either is there. Null for none.
    using SecondLine = std::function<QString(int index)>;
    void SetSecondLine(SecondLine line);

    // The widget the labels are drawn on, over the keyboard picture.
    QWidget* View() const;

    static constexpr int kKeys = 30;

  private:
    friend class KeyLabelsView;
    // The labels, written anew first when something changed since (they are written when
    // drawn or asked for, so a burst of changes costs one writing).
    const std::array<QString, kKeys>& Texts() const;
    // The legends of the user's keyboard when keys play by position, read when first needed.
    const keyboard::KeyLegends* Legends() const;
    QString Label(int16_t keyCode, const keyboard::KeyLegends* legends) const;

    const PlayerState& state_;
    const PanelReadout& panel_;
    const Keyboard& keyboard_;
    const KeyMap* shownMap_ = nullptr;
    SecondLine secondLine_;
    QPointer<KeyLabelsView> view_;  // a child of PL, which owns it
    bool shown_ = false;
    LegendSource legendSource_;
    std::unique_ptr<keyboard::KeymapWatch> keymapWatch_;
    mutable std::array<QString, kKeys> texts_;
    mutable bool stale_ = true;
    mutable std::optional<keyboard::KeyLegends> legends_;
    mutable bool legendsRead_ = false;
};

// The whole key bed, in twips of the window: what the labels' view and the keyboard that
// screen readers meet cover.
forms::TwipsRect KeyBed();

}  // namespace vornic
