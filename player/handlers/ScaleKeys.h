#pragma once
// The keys outside the scale in use are drawn dimmed on the on-screen keyboard: a shade over the
// key's art, under its light and its ring, so a key that plays the scale note below it still
// shows that it is held. The shades follow the key and scale, the octave and the transposition
// (Refresh); without a scale none is shown.

#include <QPointer>
#include <array>

#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"

namespace vornic {

namespace forms {
class Shape;
}
class PL;

class ScaleKeys {
  public:
    ScaleKeys(PL& pl, const PlayerState& state, const PanelReadout& panel);
    ~ScaleKeys();
    ScaleKeys(const ScaleKeys&) = delete;
    ScaleKeys& operator=(const ScaleKeys&) = delete;

    void Refresh();
    // Key `index` (0-29) is shaded.
    bool Dimmed(int index) const;

    static constexpr int kKeys = 30;

  private:
    PL& pl_;
    const PlayerState& state_;
    const PanelReadout& panel_;
    std::array<QPointer<forms::Shape>, kKeys> shades_;  // owned by PL; deleted with this part
};

}  // namespace vornic
