/*
 * Chooses the SoundFont file to play and checks that a file looks like one. ChooseSoundFont
 * prefers the stored path and otherwise falls back on FindSoundFont, which walks a folder list
 * such as the default one. The functions keep no state, and their filesystem queries take error
 * codes, so a path that cannot be examined counts as absent instead of throwing.
 */
#include "platform/midi/synth/SoundFontCatalogue.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace vornic::midi {

namespace {

bool IsFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::vector<std::filesystem::path> DefaultSoundFontFolders() {
    std::vector<std::filesystem::path> folders = {
        "/usr/share/sounds/sf2",       "/usr/share/soundfonts", "/usr/local/share/sounds/sf2",
        "/usr/local/share/soundfonts", "/usr/share/sounds/sf3",
    };
    // A variable that is set but empty counts as unset. HOME is consulted only without
    // XDG_DATA_HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        folders.emplace_back(std::filesystem::path(data) / "soundfonts");
    else if (const char* home = std::getenv("HOME"); home && *home)
        folders.emplace_back(std::filesystem::path(home) / ".local/share/soundfonts");
    return folders;
}

std::filesystem::path FindSoundFont(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        if (IsFile(folder / "default-GM.sf2")) return folder / "default-GM.sf2";
        std::error_code ec;
        std::vector<std::filesystem::path> found;
        // A folder that is missing or unreadable ends the loop through the error code; files found
        // before an error still count.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const auto& p = it->path();
            if (p.extension() == ".sf2" && IsFile(p)) found.push_back(p);
        }
        // Directory order is unspecified, so the smallest path is taken to get the same font on
        // each run.
        if (!found.empty()) return *std::min_element(found.begin(), found.end());
    }
    return {};
}

std::filesystem::path ChooseSoundFont(const std::filesystem::path& stored,
                                      const std::vector<std::filesystem::path>& folders,
                                      std::filesystem::path& missing) {
    missing.clear();
    if (!stored.empty() && IsFile(stored)) return stored;
    if (!stored.empty()) missing = stored;
    return FindSoundFont(folders);
}

std::string SoundFontProblem(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return "it does not exist";
    // Folders are told apart before opening, since on Linux opening one for reading can succeed.
    if (std::filesystem::is_directory(file, ec)) return "it is a folder";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "it cannot be read";
    char head[12] = {};
    in.read(head, sizeof head);
    // Bytes 0 to 3 hold "RIFF", 4 to 7 a size that is not checked, 8 to 11 the form. A file of
    // four bytes fails on the count; one damaged further in passes here and fails only when
    // loaded.
    if (in.gcount() == sizeof head && std::string_view(head, 4) == "RIFF" &&
        (std::string_view(head + 8, 4) == "sfbk" || std::string_view(head + 8, 4) == "DLS "))
        return {};
    return "it is not a SoundFont";
}

}  // namespace vornic::midi
