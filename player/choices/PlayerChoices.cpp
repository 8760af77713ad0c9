/*
 * Passes each event in the popup menu's life to all the concerns, in list order.
 */
#include "player/choices/PlayerChoices.h"

#include "platform/forms/Menu.h"
#include "player/handlers/Chrome.h"
#include "player/window/Mnu.h"

namespace vornic {

void PlayerChoices::Connect() {
    // Only stores a callback, so Connect must run before Chrome makes the menu window; the
    // concerns are connected when it is called.
    chrome_.onMnuMade = [this](Mnu& mnu) {
        connect(mnu.m_mnu, &forms::Menu::Opening, this, [this, &mnu] {
            for (MenuChoice* concern : concerns_) concern->ShowChoices(mnu);
        });
        for (MenuChoice* concern : concerns_) concern->Connect(mnu);
    };
}

void PlayerChoices::Restore() {
    for (MenuChoice* concern : concerns_) concern->Restore();
}

void PlayerChoices::AfterFirstActivation() {
    for (MenuChoice* concern : concerns_) concern->AfterFirstActivation();
}

void PlayerChoices::Save() {
    for (MenuChoice* concern : concerns_) concern->Save();
}

}  // namespace vornic
