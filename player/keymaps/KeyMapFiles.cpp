/*
 * Finds the key map files of two folders, the shipped one and the user's own, and reads and writes
 * them. Every lookup goes back to the disk: List scans both folders and reads each file for its
 * name, Find picks one id out of that list, and Load hands the path found to LoadFile, which reads
 * the file again and parses it. The only state is the two folder paths, so a change on disk shows
 * at the next call. Expected failures come back as text for the user to read.
 */
#include "player/keymaps/KeyMapFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/files/AtomicFile.h"
#include "platform/files/ReadFile.h"

namespace vornic {

namespace {

namespace fs = std::filesystem;

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    // Through unsigned char, since tolower is undefined for a negative char, which a byte of UTF-8
    // can be.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Mode I and mode II first, in that order.
int Rank(const KeyMapFile& file) {
    if (file.id == kModeIMapId) return 0;
    if (file.id == kModeIIMapId) return 1;
    return 2;
}

// The map files of one folder by id; hidden files (the temporary ones of a save among them) and
// anything but regular files are none.
std::map<std::string, fs::path> FilesIn(const fs::path& folder) {
    std::map<std::string, fs::path> files;
    std::error_code ec;
    // An empty path stands for a folder that is not there and yields no maps.
    if (folder.empty()) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& path = entry.path();
        const std::string name = path.filename().string();
        if (name.starts_with('.') || path.extension() != KeyMapFolders::kExtension) continue;
        if (!entry.is_regular_file(ec)) continue;
        // The stem drops only the last extension: "a.b.keymap" has the id "a.b", and OwnFile turns
        // that back into the same file name.
        files[path.stem().string()] = path;
    }
    return files;
}

// Either `text` is set or `why` says what went wrong; an empty file is a text of no bytes, not a
// failure.
struct FileText {
    std::optional<std::string> text;
    std::string why;
};

FileText ReadText(const fs::path& file) {
    using Problem = files::FileRead::Problem;
    files::FileRead read = files::ReadRegularFile(file, KeyMapFolders::kLargestFile);
    switch (read.problem) {
        case Problem::None:
            return {std::move(read.bytes), {}};
        case Problem::Missing:
            return {std::nullopt, "there is no such file"};
        case Problem::NotRegular:
            return {std::nullopt, "it is not a regular file"};
        case Problem::TooLarge:
            return {std::nullopt, "it is larger than 1 MiB, which no key map is"};
        case Problem::Unreadable:
            break;
    }
    return {std::nullopt, "it cannot be read: " + read.reason};
}

// The map's file where there is one that is no map file: a folder, a FIFO or a device of that
// name in either folder (the user's first, as it would take the place of the other).
std::optional<fs::path> NoRegularFileOf(std::string_view id, const fs::path& own,
                                        const fs::path& shipped) {
    for (const fs::path& folder : {own, shipped}) {
        if (folder.empty()) continue;
        const fs::path file = folder / (std::string(id) + std::string(KeyMapFolders::kExtension));
        std::error_code ec;
        const fs::file_status status = fs::status(file, ec);
        if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return file;
    }
    return std::nullopt;
}

}  // namespace

KeyMapFolders::KeyMapFolders(fs::path shipped, fs::path own)
    : shipped_(std::move(shipped)), own_(std::move(own)) {}

fs::path KeyMapFolders::DefaultOwnFolder() {
    fs::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules count only an absolute path, so a relative or empty value falls through to
    // HOME.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && home[0] ? home : "/tmp") / ".config";
    }
    return base / "vornic" / "keymaps";
}

std::vector<KeyMapFile> KeyMapFolders::List() const {
    std::map<std::string, KeyMapFile> byId;
    // The shipped folder goes first, so that a user's map of the same id overwrites it in `byId`.
    for (const bool own : {false, true})
        for (const auto& [id, path] : FilesIn(own ? own_ : shipped_))
            byId[id] = KeyMapFile{id, id, path, own};
    std::vector<KeyMapFile> files;
    for (auto& [id, file] : byId) {
        file.name = Printable(file.id, true);
        // A file that cannot be read stays in the list under its id; the reason comes out when it
        // is loaded.
        if (const FileText read = ReadText(file.path); read.text) {
            const std::string name = ReadKeyMap(*read.text).map.name;
            if (!name.empty()) file.name = name;
        }
        files.push_back(std::move(file));
    }
    // Two maps of one name are told apart: the user's says so, and two of the user's say
    // their file.
    std::map<std::string, int> named, ownNamed;
    // Counted in full before any name is changed, as the suffixes added below would upset the
    // counts. With a shipped and a user's "Piano", the user's becomes "Piano (yours)"; with two of
    // the user's, each also gives its id.
    for (const KeyMapFile& file : files) {
        ++named[file.name];
        if (file.own) ++ownNamed[file.name];
    }
    for (KeyMapFile& file : files) {
        if (!file.own || named[file.name] < 2) continue;
        file.name += ownNamed[file.name] > 1 ? " (yours: " + Printable(file.id, true) + ")"
                                             : std::string(" (yours)");
    }
    std::ranges::sort(files, [](const KeyMapFile& a, const KeyMapFile& b) {
        const auto key = [](const KeyMapFile& f) {
            return std::tuple(Rank(f), Lowered(f.name), f.id);
        };
        // Ids are unique here, so the id settles equal names and the order is the same each time.
        return key(a) < key(b);
    });
    return files;
}

std::optional<KeyMapFile> KeyMapFolders::Find(std::string_view id) const {
    for (KeyMapFile& file : List())
        if (file.id == id) return std::move(file);
    return std::nullopt;
}

KeyMapLoad KeyMapFolders::Load(std::string_view id) const {
    // The map loaded gets its plain name, without the "(yours)" that List may add.
    if (const std::optional<KeyMapFile> file = Find(id)) return LoadFile(file->path, file->id);
    KeyMapLoad load;
    if (const auto file = NoRegularFileOf(id, own_, shipped_)) {
        load.why = Printable(file->string()) + " is not a regular file";
        return load;
    }
    load.why = "there is no key map \"" + Printable(id) + "\" in " + Printable(shipped_.string()) +
               " or " + Printable(own_.string());
    return load;
}

KeyMapLoad KeyMapFolders::LoadFile(const fs::path& file, std::string id) {
    KeyMapLoad load;
    FileText read = ReadText(file);
    if (!read.text) {
        load.why = std::move(read.why);
        return load;
    }
    // Kept before parsing, so a caller has the text and the faults even when no map comes of it.
    load.text = std::move(*read.text);
    KeyMapReading reading = ReadKeyMap(load.text);
    for (const KeyMapFault& fault : reading.faults)
        load.faults.push_back(Printable(file.string()) + ":" + std::to_string(fault.line) + ": " +
                              fault.what);
    if (reading.map.entries.empty()) {
        load.why = "no line of it gives a key something to play";
        return load;
    }
    reading.map.id = std::move(id);
    if (reading.map.name.empty()) reading.map.name = Printable(reading.map.id, true);
    load.map = std::move(reading.map);
    return load;
}

fs::path KeyMapFolders::OwnFile(std::string_view id) const {
    return own_ / (std::string(id) + std::string(kExtension));
}

std::string KeyMapFolders::Save(std::string_view id, std::string_view text) const {
    // A leading dot would make a file that FilesIn passes over as hidden, and a slash would lead
    // out of the folder.
    if (id.empty() || id.starts_with('.') || id.find('/') != std::string_view::npos)
        return "\"" + std::string(id) + "\" is no name for a key map file";
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(own_, ec);
    if (ec) return "cannot make the folder " + own_.string() + ": " + ec.message();
    return files::ReplaceFile(OwnFile(id), text);
}

}  // namespace vornic
