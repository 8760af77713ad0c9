#include "player/handlers/Chrome.h"

#include <QWindow>

#include "platform/forms/Accessible.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Twips.h"
#include "player/resources/PLDescription.h"
#include "player/settings/RG.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"

namespace vornic {

Chrome::Chrome(PL& pl, registry::Registry& reg, MidiOutput& midi, Addresses addresses,
               session::UrlOpener opener)
    : pl_(pl),
      reg_(reg),
      midi_(midi),
      addresses_(std::move(addresses)),
      opener_(std::move(opener)) {
    startSystemMove = [this] {
        QWindow* window = pl_.windowHandle();
        return window && window->startSystemMove();
    };
}

Chrome::~Chrome() = default;

void Chrome::Connect() {
    connect(&pl_, &PL::MouseDown, this, &Chrome::PL_MouseDown);
    connect(&pl_, &PL::MouseMove, this, &Chrome::PL_MouseMove);
    connect(&pl_, &PL::MouseUp, this, &Chrome::PL_MouseUp);
    using forms::Control;
    connect(pl_.Image1, &Control::MouseDown, this, [this] { Image1_MouseDown(); });
    connect(pl_.Image1, &Control::MouseUp, this, [this] { Image1_MouseUp(); });
    connect(pl_.Image7, &Control::MouseDown, this, [this] { Image7_MouseDown(); });
    connect(pl_.Image7, &Control::MouseUp, this, [this] { Image7_MouseUp(); });
    connect(pl_.Image10, &Control::Click, this, [this] { Image10_Click(); });
}

Mnu& Chrome::MnuWindow() {
    if (!mnu_) {
        mnu_ = std::make_unique<Mnu>(addresses_.contact);
        connect(mnu_->m_ontop, &forms::MenuItem::Click, this, &Chrome::m_ontop_Click);
        connect(mnu_->m_web, &forms::MenuItem::Click, this, &Chrome::m_web_Click);
        connect(mnu_->m_about, &forms::MenuItem::Click, this, &Chrome::m_about_Click);
        if (onMnuMade) onMnuMade(*mnu_);
    }
    return *mnu_;
}

// "DragFullWindows" read afresh on every press and move: missing, 0 or not a number hands the
// drag to the system; exactly 1 moves the window here; any other number allows no drag.
Chrome::DragSetting Chrome::ReadDragSetting() const {
    const Variant value =
        ReadRegString(reg_, registry::HKEY_CURRENT_USER, kDesktopKey, "DragFullWindows");
    if (value.IsEmpty() || value.IsError()) return DragSetting::SystemMove;
    const auto number = value.ToDouble();
    if (!number || number.value == 0) return DragSetting::SystemMove;
    return number.value == 1 ? DragSetting::ManualMove : DragSetting::None;
}

void Chrome::PL_MouseDown(int button, int /*shift*/, float x, float y) {
    // A left press on the on-screen keyboard plays (MouseKeys); it does not move the window.
    if (button == 1 && resources::KeyAt(x, y) >= 0) {
        onKeys_ = true;
        return;
    }
    PressX = x;
    PressY = y;
    if (ReadDragSetting() == DragSetting::SystemMove) {
        // Where the platform has no move loop to offer, the window follows the pointer itself
        // until the button is let go, which is what the system's loop would have done.
        following_ = !startSystemMove();
    }
}

void Chrome::PL_MouseMove(int button, int /*shift*/, float x, float y) {
    if (onKeys_) return;
    if (following_) {
        if (button != 0) MoveBy(x - PressX, y - PressY);
        return;
    }
    if (button != 1) return;
    if (ReadDragSetting() != DragSetting::ManualMove) return;
    MoveBy(x - PressX, y - PressY);
}

void Chrome::PL_MouseUp(int, int, float, float) {
    following_ = false;
    onKeys_ = false;
}

void Chrome::MoveBy(float dx, float dy) {
    pl_.SetTop(pl_.Top() + dy);
    pl_.SetLeft(pl_.Left() + dx);
}

void Chrome::Image1_MouseDown() {
    LoadSkinPicture(pl_.Image1, "close_.bmp");
}

void Chrome::Image1_MouseUp() {
    midi_.midiOutReset();
    midi_.midiOutClose();
    pl_.UnloadForm();
}

void Chrome::Image7_MouseDown() {
    LoadSkinPicture(pl_.Image7, "close_.bmp");
}

void Chrome::Image7_MouseUp() {
    pl_.SetMinimized();
    ClearPicture(pl_.Image7);
}

void Chrome::Image10_Click() {
    const forms::TwipsRect button = pl_.Image10->Geometry();
    forms::PopupMenu(pl_, *MnuWindow().m_mnu, button.left, button.top + button.height);
}

void Chrome::OpenMenuFromKeyboard() {
    const forms::TwipsRect button = pl_.Image10->Geometry();
    forms::PopupMenu(pl_, *MnuWindow().m_mnu, button.left, button.top + button.height,
                     /*fromKeyboard=*/true);
}

void Chrome::m_ontop_Click() {
    Mnu& m = MnuWindow();
    const bool onTop = !m.m_ontop->Checked();
    m.m_ontop->SetChecked(onTop);
    const float tx = forms::TwipsPerPixelX();
    const float ty = forms::TwipsPerPixelY();
    const QRect place(static_cast<int>(RoundHalfEven(pl_.Left() / tx)),
                      static_cast<int>(RoundHalfEven(pl_.Top() / ty)),
                      static_cast<int>(RoundHalfEven(pl_.Width() / tx)),
                      static_cast<int>(RoundHalfEven(pl_.Height() / ty)));
    // The native window's flag alone: changing the widget's flags would hide and recreate the
    // window, losing its shape and focus.
    if (QWindow* window = pl_.windowHandle()) {
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
    }
    pl_.setGeometry(place);
    forms::Announce(&pl_, onTop ? QStringLiteral("Always on top") : QStringLiteral("Not on top"));
}

void Chrome::m_web_Click() {
    // A page that does not open leaves its line and nothing else: the program goes on as it was.
    opener_.Open(addresses_.web);
}

void Chrome::m_about_Click() {
    MnuWindow().ShowModal(&pl_);
}

}  // namespace vornic
