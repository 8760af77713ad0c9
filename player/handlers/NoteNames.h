#pragma once
// Show Note Names: each on-screen key names the note it plays now ("C4", "C♯4"; in German the
// B is H), following the octave, the transposition and the sound. Where drums play (channel 10,
// or a drum kit of the SoundFont), a key plays the General MIDI percussion sound of its note
// ("Acoustic Snare"). A white key writes its note under its key label; what does not fit on a
// key (a black key's note, a drum's sound) is its tooltip, and screen readers hear it in the
// key's name. Off unless chosen.

#include <QObject>
#include <QString>
#include <functional>

#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"
#include "player/resources/NoteNames.h"

namespace vornic {

class KeyLabels;
class PL;

class NoteNames : public QObject {
  public:
    NoteNames(PL& pl, const PlayerState& state, const PanelReadout& panel, KeyLabels& labels);
    ~NoteNames() override;
    NoteNames(const NoteNames&) = delete;
    NoteNames& operator=(const NoteNames&) = delete;

    // The tooltips of the keys.
    void Connect();

    void SetShown(bool shown);
    bool Shown() const { return shown_; }

    // Whether on-screen key `index` plays drums now: told by the sounds (channel 10, a drum kit).
    using DrumsPlay = std::function<bool(int index)>;
    void SetDrumsPlay(DrumsPlay drums) { drums_ = std::move(drums); }
    // The spelling of the user's language unless a test says otherwise.
    void SetSpelling(resources::NoteSpelling spelling);

    // The note key `index` plays now ("C♯4"); empty when it plays none (out of 0-127).
    QString NoteOfKey(int index) const;
    // Its percussion sound where drums play ("Acoustic Snare"); empty otherwise.
    QString DrumOfKey(int index) const;
    // What the key's face shows: a white key's note; empty for a black key and while hidden.
    QString Face(int index) const;
    // The key's tooltip: "Acoustic Snare (D2)" where drums play, else its note; empty while
    // hidden.
    QString Tooltip(int index) const;

    // The keys play other notes or other sounds: their names follow.
    void Refresh();
    // Told after each change of what the names say (screen readers are told the keys' names).
    void WhenRenamed(std::function<void()> listener) { renamed_ = std::move(listener); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PL& pl_;
    const PlayerState& state_;
    const PanelReadout& panel_;
    KeyLabels& labels_;
    bool shown_ = false;
    DrumsPlay drums_;
    resources::NoteSpelling spelling_ = resources::SpellingOfLocale();
    std::function<void()> renamed_;
};

}  // namespace vornic
