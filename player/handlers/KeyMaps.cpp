/*
 * Reads key maps through the folders object, hands them to the keyboard and writes edited ones
 * back. Load is the shared way in and logs the faults it meets. Choose puts a single map in use,
 * and Restore and Save both go through it, so a saved map is read back from its file before it
 * plays. An id that Restore could not put in use is remembered apart from the map that plays.
 */
#include "player/handlers/KeyMaps.h"

#include "platform/forms/App.h"
#include "platform/logging/Log.h"
#include "player/handlers/Keyboard.h"
#include "player/handlers/SoundControls.h"

namespace vornic {

namespace {

// Which mode a map id is the map of.
std::optional<bool> ModeOfId(std::string_view id) {
    // An optional holding false still counts as a mode, so callers test for a value first and then
    // read it.
    if (id == kModeIMapId) return false;
    if (id == kModeIIMapId) return true;
    return std::nullopt;
}

}  // namespace

KeyMaps::KeyMaps(Keyboard& keyboard, SoundControls& sound, KeyMapFolders folders)
    : keyboard_(keyboard), sound_(sound), folders_(std::move(folders)) {}

KeyMapFolders KeyMaps::DefaultFolders() {
    return KeyMapFolders(forms::AppPath().toStdString() + "/keymaps",
                         KeyMapFolders::DefaultOwnFolder());
}

KeyMapLoad KeyMaps::Load(std::string_view id) const {
    KeyMapLoad load = folders_.Load(id);
    // The fault goes in as an argument, so a percent sign in it is not taken as a format.
    for (const std::string& fault : load.faults) qCWarning(lcKeyMaps, "%s", fault.c_str());
    return load;
}

void KeyMaps::LoadModeMaps() {
    for (const bool modeII : {false, true}) {
        const std::string_view id = modeII ? kModeIIMapId : kModeIMapId;
        KeyMapLoad load = Load(id);
        if (load.map) {
            keyboard_.SetModeMap(modeII, std::move(*load.map));
            continue;
        }
        qCWarning(lcKeyMaps, "the key map %s cannot be used (%s): mode %s plays its own table",
                  Printable(id).c_str(), load.why.c_str(), modeII ? "II" : "I");
    }
}

std::optional<std::string> KeyMaps::Choose(std::string_view id) {
    KeyMapLoad load = Load(id);
    if (!load.map) {
        const std::string inUse = keyboard_.MapInUse().name;
        qCWarning(lcKeyMaps, "the key map %s cannot be used (%s): %s stays in use",
                  Printable(id).c_str(), load.why.c_str(), inUse.c_str());
        return load.why;
    }
    // Reached only after a successful load: a failed choice leaves the remembered id alone.
    unreadableChoice_.reset();
    if (const std::optional<bool> modeII = ModeOfId(id)) {
        // The new map is set before the layout is selected, so the switch finds it in place.
        keyboard_.SetModeMap(*modeII, std::move(*load.map));
        sound_.SelectLayout(*modeII ? 1 : 0);
    } else {
        keyboard_.UseOtherMap(std::move(*load.map));
    }
    return std::nullopt;
}

std::string KeyMaps::InUse() const {
    return keyboard_.MapInUse().id;
}

void KeyMaps::Restore(std::string_view id) {
    if (Choose(id)) unreadableChoice_ = std::string(id);
}

std::string KeyMaps::ChoiceToKeep() const {
    return unreadableChoice_ ? *unreadableChoice_ : InUse();
}

std::string KeyMaps::Save(const KeyMap& map, std::string_view originalText) {
    const std::string text = WriteKeyMap(map, originalText);
    // Equal text skips the write but still goes on to Choose below.
    if (text == originalText) {
        qCInfo(lcKeyMaps, "the key map %s is as its file says: nothing to save",
               Printable(map.id).c_str());
    } else if (const std::string why = folders_.Save(map.id, text); !why.empty()) {
        qCWarning(lcKeyMaps, "the key map %s was not saved: %s", Printable(map.id).c_str(),
                  why.c_str());
        return why;
    } else {
        qCInfo(lcKeyMaps, "the key map %s is saved in %s", Printable(map.id).c_str(),
               Printable(folders_.OwnFile(map.id).string()).c_str());
    }
    // What plays is what the file now says.
    if (const auto failed = Choose(map.id)) return *failed;
    return {};
}

}  // namespace vornic
