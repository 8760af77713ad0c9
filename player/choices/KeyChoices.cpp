/*
 * Turns clicks in the Keys menu into changes of the handlers that hold each setting, and carries
 * those settings to and from the options store. The handlers own the state: the check marks are
 * read back from them as the menu opens, and Save reads them again. The key map takes two steps,
 * Restore noting its id and RestoreKeyMap putting it in use later, so they must run in that order.
 */
#include "player/choices/KeyChoices.h"

#include "platform/forms/Accessible.h"
#include "platform/forms/Menu.h"
#include "player/handlers/KeyLabels.h"
#include "player/handlers/KeyMapEditor.h"
#include "player/handlers/KeyMaps.h"
#include "player/handlers/Keyboard.h"
#include "player/handlers/MouseKeys.h"
#include "player/handlers/NoteNames.h"
#include "player/resources/MnuDescription.h"
#include "player/window/Mnu.h"

namespace vornic {

void KeyChoices::Connect(Mnu& mnu) {
    connect(mnu.byPositionItem, &forms::MenuItem::Click, this,
            [this] { ChooseKeyMapping(keyboard::KeyMapping::ByPosition); });
    connect(mnu.byLetterItem, &forms::MenuItem::Click, this,
            [this] { ChooseKeyMapping(keyboard::KeyMapping::ByLetter); });
    // The new state is the opposite of what the handler reports, not of the item's check mark, and
    // is read again after the change so that the announcement tells what took effect.
    connect(mnu.keyLabelsItem, &forms::MenuItem::Click, this, [this] {
        p_.keyLabels.SetShown(!p_.keyLabels.Shown());
        forms::Announce(p_.keyLabels.Shown() ? QStringLiteral("Key labels shown")
                                             : QStringLiteral("Key labels hidden"));
    });
    connect(mnu.noteNamesItem, &forms::MenuItem::Click, this, [this] {
        p_.noteNames.SetShown(!p_.noteNames.Shown());
        forms::Announce(p_.noteNames.Shown() ? QStringLiteral("Note names shown")
                                             : QStringLiteral("Note names hidden"));
    });
    connect(mnu.velocityFromMouseItem, &forms::MenuItem::Click, this, [this] {
        p_.mouseKeys.SetVelocityFromPosition(!p_.mouseKeys.VelocityFromPosition());
        forms::Announce(p_.mouseKeys.VelocityFromPosition()
                            ? QStringLiteral("Velocity from mouse position on")
                            : QStringLiteral("Velocity from mouse position off"));
    });
    // Filled again at each opening; the lambda holds mnu by reference, so mnu must live as long as
    // this connection can fire.
    connect(mnu.keysMenu, &forms::Menu::Opening, this, [this, &mnu] { FillKeyMapsMenu(mnu); });
    connect(mnu.editKeyMapItem, &forms::MenuItem::Click, this, [this] { p_.keyMapEditor.Open(); });
}

void KeyChoices::ShowChoices(Mnu& mnu) {
    const bool byPosition = p_.keyboard.Mapping() == keyboard::KeyMapping::ByPosition;
    // One flag sets both marks, so exactly one of the two is checked.
    mnu.byPositionItem->SetChecked(byPosition);
    mnu.byLetterItem->SetChecked(!byPosition);
    mnu.keyLabelsItem->SetChecked(p_.keyLabels.Shown());
    mnu.noteNamesItem->SetChecked(p_.noteNames.Shown());
    mnu.velocityFromMouseItem->SetChecked(p_.mouseKeys.VelocityFromPosition());
}

// The maps as their folders hold them now: one saved or copied there since the last look is
// there.
void KeyChoices::FillKeyMapsMenu(Mnu& mnu) {
    // Only the items added by the previous filling go; the menu's fixed items stay. Clearing the
    // list keeps the next opening from removing the same items twice.
    for (forms::MenuItem* item : keyMapItems_) mnu.keysMenu->RemoveItem(item);
    keyMapItems_.clear();
    const std::string inUse = p_.keyMaps.InUse();
    for (const KeyMapFile& file : p_.keyMaps.List()) {
        forms::MenuItem* item = mnu.keysMenu->InsertItem(
            QString::fromLatin1(resources::kKeyMapItemPrefix) + QString::fromStdString(file.id),
            CaptionOf(file.name), mnu.editSeparator);
        item->SetChecked(file.id == inUse);
        // The id is copied into the lambda, because file is gone once the loop ends.
        connect(item, &forms::MenuItem::Click, this, [this, id = file.id] { ChooseKeyMap(id); });
        keyMapItems_.push_back(item);
    }
    mnu.editKeyMapItem->SetEnabled(!p_.keyMapEditor.IsOpen());
}

void KeyChoices::ChooseKeyMapping(keyboard::KeyMapping mapping) {
    // Picking the mapping already in use is not announced again.
    if (mapping == p_.keyboard.Mapping()) return;
    p_.keyboard.SetKeyMapping(mapping);
    forms::Announce(mapping == keyboard::KeyMapping::ByPosition ? QStringLiteral("Keys by position")
                                                                : QStringLiteral("Keys by letter"));
}

bool KeyChoices::ChooseKeyMap(const std::string& id) {
    // Read before Choose, which can change it, so that choosing the map in use again succeeds
    // without an announcement.
    const std::string before = p_.keyMaps.InUse();
    const std::optional<std::string> why = p_.keyMaps.Choose(id);
    // Choose returns a reason only when it fails; an empty result is success.
    if (!why) {
        // Mode I and II say themselves, as the mode buttons do.
        if (id != before && p_.keyboard.OtherMapInUse())
            forms::Announce(QStringLiteral("Key map: %1")
                                .arg(QString::fromStdString(p_.keyboard.MapInUse().name)));
        return true;
    }
    TellUser(p_.boxes,
             QStringLiteral("Unable to read the key map \"%1\": %2.\nThe key map in use stays.")
                 .arg(QString::fromStdString(Printable(id)), QString::fromStdString(*why)));
    return false;
}

// Sets the handlers directly, so none of the click announcements are made here.
void KeyChoices::Restore() {
    const KeyOptions keys = p_.kept.Keys();
    p_.keyboard.SetKeyMapping(keys.mapping);
    p_.keyLabels.SetShown(keys.labelsShown);
    p_.noteNames.SetShown(keys.noteNamesShown);
    p_.mouseKeys.SetVelocityFromPosition(keys.velocityFromMouse);
    storedKeyMap_ = keys.map;
}

// Does nothing until Restore has read an id, as storedKeyMap_ starts empty.
void KeyChoices::RestoreKeyMap() {
    // Mode I and II are the window's own setting, restored with it.
    if (storedKeyMap_.empty() || storedKeyMap_ == kModeIMapId || storedKeyMap_ == kModeIIMapId)
        return;
    p_.keyMaps.Restore(storedKeyMap_);
}

void KeyChoices::Save() {
    KeyOptions keys;
    keys.mapping = p_.keyboard.Mapping();
    keys.labelsShown = p_.keyLabels.Shown();
    keys.noteNamesShown = p_.noteNames.Shown();
    keys.velocityFromMouse = p_.mouseKeys.VelocityFromPosition();
    keys.map = p_.keyMaps.ChoiceToKeep();
    p_.kept.SetKeys(keys);
}

}  // namespace vornic
