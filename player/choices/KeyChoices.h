#pragma once
// The choices of the Keys menu: how the letter and digit keys play (by position or by letter),
// the key labels and the keys' note names, the velocity from the mouse's place on a key, and the
// key maps with their editor. They are kept under the Options key.

#include <QObject>
#include <string>
#include <vector>

#include "platform/keyboard/VirtualKeys.h"
#include "player/choices/MenuChoice.h"
#include "player/engine/MessageBoxes.h"
#include "player/settings/OptionsStore.h"

namespace vornic {

class Keyboard;
class KeyLabels;
class KeyMapEditor;
class KeyMaps;
class MouseKeys;
class NoteNames;

namespace forms {
class MenuItem;
}

class KeyChoices : public QObject, public MenuChoice {
  public:
    struct Parts {
        Keyboard& keyboard;
        KeyLabels& keyLabels;
        NoteNames& noteNames;
        MouseKeys& mouseKeys;
        KeyMaps& keyMaps;
        KeyMapEditor& keyMapEditor;
        MessageBoxes& boxes;
        OptionsStore& kept;
    };
    explicit KeyChoices(Parts parts) : p_(parts) {}

    void Connect(Mnu& mnu) override;
    void ShowChoices(Mnu& mnu) override;
    void Restore() override;
    void Save() override;

    // Plays the key map `id` (a map of the Keys menu); one that cannot be read gets a message,
    // and the map in use stays.
    bool ChooseKeyMap(const std::string& id);
    // The stored key map other than mode I and II, put in use once the first activation has
    // restored the mode (which the map then plays instead of). One that cannot be read leaves
    // the mode playing.
    void RestoreKeyMap();

  private:
    void FillKeyMapsMenu(Mnu& mnu);
    void ChooseKeyMapping(keyboard::KeyMapping mapping);

    Parts p_;
    std::string storedKeyMap_;  // read by Restore, for RestoreKeyMap
    std::vector<forms::MenuItem*> keyMapItems_;
};

}  // namespace vornic
