#pragma once
// The player's key maps: found in their folders (the program's own "keymaps" beside it, and the
// user's $XDG_CONFIG_HOME/vornic/keymaps), read with every fault of a file on a line of its own
// ("vornic.keymaps: FILE:LINE: what"), and put in use on the keyboard. Mode I and mode II are
// read from their files like any map; the mode buttons choose between them, and any other map
// plays instead of them until a mode is chosen again. A map that cannot be read at all leaves
// the map in use as it is.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/keymaps/KeyMapFiles.h"

namespace vornic {

class Keyboard;
class SoundControls;

class KeyMaps {
  public:
    KeyMaps(Keyboard& keyboard, SoundControls& sound, KeyMapFolders folders = DefaultFolders());

    // The folder "keymaps" beside the program and the user's.
    static KeyMapFolders DefaultFolders();

    // Reads mode I and mode II from their files; where one cannot be read, the program's own
    // table of that mode plays.
    void LoadModeMaps();

    std::vector<KeyMapFile> List() const { return folders_.List(); }
    const KeyMapFolders& Folders() const { return folders_; }

    // Puts the map `id` in use, read anew from its file: mode I and mode II through the mode
    // buttons, any other map instead of them. When it cannot be read at all, the map in use
    // stays and the answer says why (it is logged too).
    std::optional<std::string> Choose(std::string_view id);
    // The id of the map in use.
    std::string InUse() const;
    // Puts the map kept from the last run in use. One that cannot be read at all stays the
    // choice to keep (the mode plays meanwhile), until another map is chosen.
    void Restore(std::string_view id);
    // The map the close keeps as the one in use.
    std::string ChoiceToKeep() const;

    // Reads the map `id`, its faults logged; the text is what the editor writes over.
    KeyMapLoad Load(std::string_view id) const;

    // Writes `map` as the user's file of its id (over the text it was read from, whose other
    // lines stay) and puts it in use; a map that says what that text says is not written.
    // Empty on success, else why not; nothing changes then.
    std::string Save(const KeyMap& map, std::string_view originalText);

  private:
    Keyboard& keyboard_;
    SoundControls& sound_;
    KeyMapFolders folders_;
    std::optional<std::string> unreadableChoice_;  // kept from the last run, not readable now
};

}  // namespace vornic
