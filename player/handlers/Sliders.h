#pragma once
// The two sliders of the main window, mVOL (velocity) and Sus (release time): VPosBar controls
// of the slider library, created by class through the control hosting into the places PL keeps
// for them, and called late-bound by operation number.

#include <functional>
#include <memory>
#include <string>

#include "platform/com/Com.h"
#include "platform/com/ControlHost.h"
#include "platform/registry/Registry.h"
#include "platform/variant/Variant.h"
#include "player/handlers/Panel.h"

class QWidget;

namespace vornic {

class PL;

class Slider final : public SliderCalls {
  public:
    // A VPosBar filling `place` (PL's mVOL or Sus). When the control cannot be created the
    // slider is still there, and every call on it fails without a word.
    Slider(QWidget* place, registry::Registry& reg);
    ~Slider() override;
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;

    bool IsCreated() const { return control_ != nullptr; }
    // The control's widget (null when it was not created).
    QWidget* Widget() const;

    void SetRange(const Variant& range) override;
    // gRange read.
    Variant Range();
    com::HRESULT ASetValue(const Variant& value) override;
    void ASelBackground1(const std::string& path, int16_t topPos) override;
    Variant BValue() override;

    // The user moved the slider (raised from inside the control's mouse handlers).
    void OnScroll(std::function<void()> handler);
    // The control (or a part of it) received the keyboard focus.
    void OnGotFocus(std::function<void()> handler);
    // The mouse button went up on the control, ending a press or a drag.
    void OnMouseUp(std::function<void()> handler);
    // A mouse button is down on the control: a drag may go on.
    bool MouseHeld() const { return mouseHeld_; }

  private:
    class FocusWatch;
    std::unique_ptr<com::HostedControl> control_;
    std::function<void()> gotFocus_;
    std::function<void()> mouseUp_;
    bool mouseHeld_ = false;
    std::unique_ptr<FocusWatch> focusWatch_;
};

// Both sliders of PL, created with the window.
struct Sliders {
    Sliders(PL& pl, registry::Registry& reg);
    Slider mVOL;
    Slider Sus;
};

}  // namespace vornic
