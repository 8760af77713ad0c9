#pragma once
// The main window's own window controls: the drag by its surface (the system's move, or the
// window following the pointer), Minimize, Close, the Menu button's popup menu with Always on
// Top, the maker's web page and the About window.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/registry/Registry.h"
#include "platform/session/UrlOpener.h"
#include "player/engine/MidiPort.h"

namespace vornic {

class Mnu;
class PL;

class Chrome : public QObject {
    Q_OBJECT
  public:
    struct Addresses {
        QString web;      // the maker's web page
        QString contact;  // shown in the About window
    };

    Chrome(PL& pl, registry::Registry& reg, MidiOutput& midi, Addresses addresses,
           session::UrlOpener opener = session::UrlOpener());
    ~Chrome() override;

    // Connects the handlers below to the main window's events.
    void Connect();

    void PL_MouseDown(int button, int shift, float x, float y);
    void PL_MouseMove(int button, int shift, float x, float y);
    void PL_MouseUp(int button, int shift, float x, float y);
    void Image1_MouseDown();
    void Image1_MouseUp();
    void Image7_MouseDown();
    void Image7_MouseUp();
    void Image10_Click();
    // The menu of the Menu button, opened from the keyboard (the Menu key, Shift+F10): at the
    // button, its first item highlighted.
    void OpenMenuFromKeyboard();
    void m_ontop_Click();
    void m_web_Click();
    void m_about_Click();

    // The window Mnu, created hidden on first use.
    Mnu& MnuWindow();
    // Told once the window Mnu is made, so others can connect to its menu.
    std::function<void(Mnu&)> onMnuMade;
    bool HasMnu() const { return mnu_ != nullptr; }

    // Where the last press on the window surface was, twips in the window.
    float PressX = 0;
    float PressY = 0;

    // The system's move loop for a drag; false when the platform refuses it (X11 without a
    // window manager). Tests replace it.
    std::function<bool()> startSystemMove;

  private:
    enum class DragSetting { SystemMove, ManualMove, None };
    DragSetting ReadDragSetting() const;
    void MoveBy(float dx, float dy);

    PL& pl_;
    registry::Registry& reg_;
    MidiOutput& midi_;
    Addresses addresses_;
    session::UrlOpener opener_;
    std::unique_ptr<Mnu> mnu_;
    // The system refused its move loop: the window follows the pointer until the release.
    bool following_ = false;
    // The press landed on the on-screen keyboard: no drag until the button is let go.
    bool onKeys_ = false;
};

}  // namespace vornic
