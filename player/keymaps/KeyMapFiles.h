#pragma once
// Where key maps are kept: the maps that come with the program in the folder "keymaps" beside it,
// and the user's own in $XDG_CONFIG_HOME/vornic/keymaps/ (~/.config/vornic/keymaps/ when it is
// unset). One file a map, named ID.keymap; a map of the user's with the file name of one that
// came with the program takes its place. A map file is only ever written by the map editor, and
// then atomically. No Qt here.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/keymaps/KeyMap.h"

namespace vornic {

struct KeyMapFile {
    std::string id;    // the file name without ".keymap"
    std::string name;  // as the map names itself, else the id
    std::filesystem::path path;
    bool own = false;  // the user's (else one that came with the program)
};

// A map read from its file.
struct KeyMapLoad {
    std::optional<KeyMap> map;  // nothing when the file cannot be used at all
    std::string text;           // the file as it was read
    std::string why;            // why it cannot be used, when it cannot
    // One line per fault of a line that was skipped: "FILE:LINE: what".
    std::vector<std::string> faults;
};

class KeyMapFolders {
  public:
    KeyMapFolders(std::filesystem::path shipped, std::filesystem::path own);

    // $XDG_CONFIG_HOME/vornic/keymaps, ~/.config/vornic/keymaps when it is unset.
    static std::filesystem::path DefaultOwnFolder();
    static constexpr std::string_view kExtension = ".keymap";
    // A map file larger than this is no map.
    static constexpr std::uintmax_t kLargestFile = 1 << 20;

    // The maps there are now: mode I and mode II first, then the others by name.
    std::vector<KeyMapFile> List() const;
    std::optional<KeyMapFile> Find(std::string_view id) const;

    // Reads the map `id`. It cannot be used when its file is missing, unreadable or too large,
    // or when no line of it gives a key something to do.
    KeyMapLoad Load(std::string_view id) const;
    static KeyMapLoad LoadFile(const std::filesystem::path& file, std::string id);

    // Where the user's map `id` is written.
    std::filesystem::path OwnFile(std::string_view id) const;
    // Writes `text` as the user's map `id`, making the folder when needed; the old file stays
    // whole until the new one has replaced it. Empty on success, else why not.
    std::string Save(std::string_view id, std::string_view text) const;

    const std::filesystem::path& ShippedFolder() const { return shipped_; }
    const std::filesystem::path& OwnFolder() const { return own_; }

  private:
    std::filesystem::path shipped_;
    std::filesystem::path own_;
};

}  // namespace vornic
