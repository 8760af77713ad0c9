#pragma once
// How the keys play, beyond the panel: a chord strummed up, down or in turns; the arpeggiator,
// its pattern, rate, octaves, gate, swing, latch, tempo and what it follows; the key and scale
// that every key is locked to. Each change is shown on the face for a moment (ValueFlash), told
// to screen readers, and the keys outside a scale are drawn dimmed (ScaleKeys). The menu's
// choices and the keys of the expression table (Tab, Backspace, Enter) both come here.

#include <QString>
#include <functional>

#include "player/engine/Arpeggiator.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"
#include "player/engine/TimedPlayer.h"
#include "player/handlers/Expression.h"

namespace vornic {

class PL;
class ScaleKeys;

class PlayingStyle : public TimedControls {
  public:
    struct Parts {
        PlayerState& state;
        PL& pl;
        TimedPlayer& timed;
        Expression& expression;
        ScaleKeys& scaleKeys;
        MonotonicClock& clock;
    };
    explicit PlayingStyle(Parts parts) : p_(parts) {}

    // Told after the key or the scale changed: the keys play other notes.
    std::function<void()> onScaleChanged;

    void SetStrum(StrumStyle style);
    // 5-120 ms between the first note and the last.
    void SetStrumSpread(int ms);

    void SetArpeggiator(bool on);
    void SetArpPattern(ArpPattern pattern);
    void SetArpRate(int rate);
    void SetArpOctaves(int octaves);
    void SetArpGate(int percent);
    void SetArpSwing(int percent);
    void SetArpLatch(bool latched);
    void SetTempo(int bpm);
    void SetArpFollow(ArpFollow follow);
    ArpSettings Arp() const { return p_.timed.Arp(); }
    StrumStyle StrumStyleInUse() const { return p_.state.Strum; }
    int StrumSpreadInUse() const { return p_.state.StrumSpread; }
    const MusicalKey& KeyInUse() const { return p_.state.KeyAndScale; }

    // A key (0 C … 11 B) and a scale (a row of kScales, 0 for none).
    void SetKey(int key);
    void SetScale(int scale);

    // Everything at once, as the settings kept it, shown nowhere (the start).
    void Restore(StrumStyle style, int spread, const ArpSettings& arp, const MusicalKey& key);

    // The keys of the table.
    void ToggleArpeggiator() override;
    void ToggleArpLatch() override;
    void TapTempo() override;
    QString ArpBadge() const override;

    // How a setting reads on the face and to screen readers ("Up, 30 ms", "D Dorian").
    QString StrumText() const;
    QString ScaleText() const;

  private:
    // The arpeggiator's settings changed as `change` says, then shown as `title` and the text
    // `text` gives of the settings after the change.
    void ChangeArp(const std::function<void(ArpSettings&)>& change, const QString& title,
                   const std::function<QString(const ArpSettings&)>& text);
    void Show(const QString& title, const QString& value);

    Parts p_;
    vornic::TapTempo taps_;
};

}  // namespace vornic
