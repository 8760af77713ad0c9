#pragma once
// The lower part's keys in a colour of their own: while the keyboard is split, the keys below the
// split point wear an amber wash over their art, and light up amber while held, so each hand
// sees where its part lies (their rings take the colour too, SoundingKeys). Nothing is drawn
// while the keyboard is not split.

#include <QPointer>

#include "player/engine/PlayerState.h"

class QWidget;

namespace vornic {

class PL;
class SplitKeysView;

class SplitKeys {
  public:
    SplitKeys(PL& pl, const PlayerState& state);
    ~SplitKeys();
    SplitKeys(const SplitKeys&) = delete;
    SplitKeys& operator=(const SplitKeys&) = delete;

    // The split changed (on, off, another point): the colours follow.
    void Refresh();
    // Whether key `index` wears the lower part's colour now.
    bool Marked(int index) const;
    QWidget* View() const;

  private:
    PL& pl_;
    const PlayerState& state_;
    QPointer<SplitKeysView> view_;  // a child of PL, which owns it
};

}  // namespace vornic
