#pragma once
// What sounds is what shows: each on-screen key whose note sounds, whoever holds it (another
// note of the chord a key plays, the mouse, the sustain pedal after the key went up, a key
// released and still ringing out its release time, anything else that plays through the
// output), wears a ring in the lit colour. A held key's own indicator, filled, lies over its
// ring, so the ring is the quieter of the two styles.
//
// The rings follow the output's notes (the part listens to Output::WhenSoundsChange itself) and
// the octave and the transposition, which move the notes to other keys (Refresh). Nothing is
// done while nothing sounds.

#include <QPointer>
#include <array>
#include <memory>

#include "player/engine/NoteEngine.h"
#include "player/engine/Output.h"
#include "player/engine/PlayerState.h"

namespace vornic {

namespace forms {
class Shape;
}
class PL;

class SoundingKeys {
  public:
    SoundingKeys(PL& pl, const PlayerState& state, const PanelReadout& panel, Output& out);
    ~SoundingKeys();
    SoundingKeys(const SoundingKeys&) = delete;
    SoundingKeys& operator=(const SoundingKeys&) = delete;

    // Rings the keys whose notes sound now, and only those.
    void Refresh();
    // Key `index` (0-29) wears its ring.
    bool Rung(int index) const;
    // The ring of key `index`: a shape on PL, under the key's indicator.
    forms::Shape* Ring(int index) const;

    static constexpr int kKeys = 30;

  private:
    PL& pl_;
    const PlayerState& state_;
    const PanelReadout& panel_;
    const Output& out_;
    std::array<QPointer<forms::Shape>, kKeys> rings_;  // owned by PL; deleted with this part
    std::array<bool, kKeys> lower_{};                  // the ring wears the lower part's colour
    // The output may outlive this part: its listener looks here first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vornic
