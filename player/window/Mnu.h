#pragma once
// The window Mnu: the About window, and the owner of the popup menu m_mnu that the main
// window's Menu button opens, both made from their description (resources/MnuDescription).
// Created hidden on first use; shown only modally.

#include <QString>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

namespace vornic {

class Mnu : public forms::Form {
    Q_OBJECT
  public:
    // `contact` is the maker's address shown after "E-Mail: ".
    explicit Mnu(const QString& contact, QWidget* parent = nullptr);

    // The popup menu and its items.
    forms::Menu* m_mnu = nullptr;
    forms::MenuItem* m_ontop = nullptr;
    forms::MenuItem* fghdf = nullptr;
    forms::MenuItem* m_web = nullptr;
    forms::MenuItem* fasfasf = nullptr;
    forms::MenuItem* m_about = nullptr;
    // The player's choices after them.
    forms::Menu* outputMenu = nullptr;  // filled with the devices each time it opens
    forms::Menu* inputMenu = nullptr;   // None and the MIDI inputs, filled each time it opens
    forms::MenuItem* soundFontItem = nullptr;
    forms::MenuItem* recordItem = nullptr;
    forms::Menu* channelMenu = nullptr;  // channel1 ... channel16
    forms::Menu* keysMenu = nullptr;     // the key maps are listed in it each time it opens
    forms::MenuItem* byPositionItem = nullptr;
    forms::MenuItem* byLetterItem = nullptr;
    forms::MenuItem* velocityFromMouseItem = nullptr;
    forms::MenuItem* editSeparator = nullptr;  // the key maps go before it
    forms::MenuItem* editKeyMapItem = nullptr;
    forms::MenuItem* keyLabelsItem = nullptr;
    forms::MenuItem* noteNamesItem = nullptr;
    // How the keys play; their items are made by the choice that answers them.
    forms::Menu* strumMenu = nullptr;
    forms::Menu* arpMenu = nullptr;
    forms::Menu* keyMenu = nullptr;
    forms::Menu* scaleMenu = nullptr;
    forms::MenuItem* soundsItem = nullptr;  // the sounds of the output in use
    forms::MenuItem* controllersItem = nullptr;

    // The About window's controls.
    forms::PictureBox* Picture1 = nullptr;
    forms::Label* Label1 = nullptr;
    forms::Line* Line2 = nullptr;
    forms::Line* Line1 = nullptr;
    forms::Label* Label8 = nullptr;
    forms::Label* Label3 = nullptr;
    forms::Line* Line3 = nullptr;
    forms::Line* Line4 = nullptr;
    forms::CommandButton* Command1 = nullptr;

    // Command1 Click: the window is hidden, not destroyed, so the next About shows it again.
    void Command1_Click();
};

}  // namespace vornic
