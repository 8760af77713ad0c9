#pragma once
// How the keys play, in four menus after the others: Strum (off, up, down, alternating, and
// the spread), Arpeggiator (on, latch, pattern, rate, octaves, gate, swing, tempo, what it
// follows), Key (C … B) and Scale (off and the twelve scales). Each item runs the playing style
// (PlayingStyle), which shows and tells the change; the whole is kept under the Options key
// (PlayingStore).

#include <QObject>
#include <functional>
#include <vector>

#include "player/choices/MenuChoice.h"
#include "player/settings/PlayingStore.h"

namespace vornic {

class PL;
class PlayingStyle;

namespace forms {
class Menu;
class MenuItem;
}  // namespace forms

class PlayingChoices : public QObject, public MenuChoice {
  public:
    struct Parts {
        PL& pl;  // the owner of the tempo's dialog
        PlayingStyle& style;
        PlayingStore& kept;
    };
    // `askTempo` is the tempo's dialog; empty: the desktop's.
    PlayingChoices(Parts parts, AskNumber askTempo);

    void Connect(Mnu& mnu) override;
    void ShowChoices(Mnu& mnu) override;
    void Restore() override;
    void Save() override;

    // The presets the menus offer; any other value comes from the settings, the tempo's dialog
    // or the tap.
    static constexpr int kSpreads[] = {5, 10, 20, 30, 50, 80, 120};
    static constexpr int kGates[] = {10, 25, 50, 75, 100};
    static constexpr int kSwings[] = {0, 10, 20, 25, 33, 50, 66, 75};
    static constexpr int kTempos[] = {60, 80, 90, 100, 110, 120, 130, 140, 160, 180};

    // Asks for a tempo, 30 to 300, and sets it.
    void AskTempo();

  private:
    // An item that runs `click` and is checked while `checked` says so.
    void Add(forms::Menu* menu, const QString& name, const QString& caption,
             std::function<void()> click, std::function<bool()> checked = {});

    Parts p_;
    AskNumber askTempo_;
    struct Check {
        forms::MenuItem* item;
        std::function<bool()> checked;
    };
    std::vector<Check> checks_;
};

}  // namespace vornic
