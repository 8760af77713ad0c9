/*
 * Each slider creates a hosted control in its place and passes calls to it by operation number.
 * Scrolls come back as the control's own event, while focus and mouse release are picked up by an
 * event filter on its widgets. Without a control, calls do nothing or return a failure or an error
 * value.
 */
#include "player/handlers/Sliders.h"

#include <QEvent>
#include <QWidget>
#include <vector>

#include "player/window/PL.h"
#include "slider/Dravex2.h"

namespace vornic {

// Watches the control's widget and every widget inside it for the keyboard focus and the mouse
// button.
class Slider::FocusWatch : public QObject {
  public:
    explicit FocusWatch(Slider& slider) : slider_(slider) {}

    // The filter sits on the whole widget tree, because Qt sends an event to the widget concerned
    // and not to its parents' filters. Installing the same filter twice on a widget does not
    // double its calls.
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && slider_.gotFocus_) slider_.gotFocus_();
        if (event->type() == QEvent::MouseButtonPress) slider_.mouseHeld_ = true;
        // The flag drops at once but the handler is queued, so a scroll raised while the control
        // handles the release already finds MouseHeld() false. A release with no press before it
        // is ignored.
        if (event->type() == QEvent::MouseButtonRelease && slider_.mouseHeld_) {
            slider_.mouseHeld_ = false;
            // Told after the control has handled the release, which may move it once more.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (slider_.mouseUp_) slider_.mouseUp_();
                },
                Qt::QueuedConnection);
        }
        if (event->type() == QEvent::ChildAdded) {
            // Pictures the control makes later (a new skin) are watched too.
            auto* added = static_cast<QChildEvent*>(event)->child();
            if (added->isWidgetType()) Watch(static_cast<QWidget*>(added));
        }
        // The base class returns false, so the control still receives the event.
        return QObject::eventFilter(watched, event);
    }

  private:
    // Stays valid because a Slider can be neither copied nor moved.
    Slider& slider_;
};

namespace {

com::TwipsRect FillOf(QWidget* place) {
    const double perPixel = com::TwipsPerPixel(place);
    // The cast drops fractions: at 15 twips per pixel, a width of 200 pixels gives 3000.
    return {0, 0, static_cast<int>(place->width() * perPixel),
            static_cast<int>(place->height() * perPixel)};
}

}  // namespace

Slider::Slider(QWidget* place, registry::Registry& reg) {
    if (!place) return;
    // By class identifier, as a compiled form names its controls: it needs no registration
    // when the library lies beside the program.
    control_ = com::HostedControl::Create(com::GuidToString(dravex::CLSID_VPosBar), place,
                                          FillOf(place), reg);
    if (!control_ || !control_->Widget()) return;
    focusWatch_ = std::make_unique<FocusWatch>(*this);
    focusWatch_->Watch(control_->Widget());
}

// Defined here because deleting focusWatch_ needs the complete FocusWatch. Being declared last, it
// is destroyed before control_, and a queued mouse-up call goes with it.
Slider::~Slider() = default;

QWidget* Slider::Widget() const {
    return control_ ? control_->Widget() : nullptr;
}

void Slider::SetRange(const Variant& range) {
    if (control_) control_->Put(dravex::DISPID_gRange, range);
}

Variant Slider::Range() {
    Variant range = Variant::Error(ConvError::TypeMismatch);
    if (!control_ || com::Failed(control_->Get(dravex::DISPID_gRange, &range)))
        return Variant::Error(ConvError::TypeMismatch);
    return range;
}

com::HRESULT Slider::ASetValue(const Variant& value) {
    if (!control_) return com::E_FAIL;
    return control_->Call(dravex::DISPID_ASetValue, {value});
}

void Slider::ASelBackground1(const std::string& path, int16_t topPos) {
    if (!control_) return;
    control_->Call(dravex::DISPID_ASelBackground, {Variant::Text(path), Variant::Int16(topPos)});
}

Variant Slider::BValue() {
    Variant value;
    if (!control_ || com::Failed(control_->Get(dravex::DISPID_BValue, &value)))
        return Variant::Error(ConvError::TypeMismatch);
    return value;
}

void Slider::OnScroll(std::function<void()> handler) {
    if (control_) control_->OnEvent(dravex::DISPID_OnScroll, std::move(handler));
}

void Slider::OnGotFocus(std::function<void()> handler) {
    // Kept even without a control, and looked up at each event, so it can be set or replaced after
    // construction.
    gotFocus_ = std::move(handler);
}

void Slider::OnMouseUp(std::function<void()> handler) {
    mouseUp_ = std::move(handler);
}

// PL's two places are read here, so they must exist by now; a null one leaves its slider without a
// control.
Sliders::Sliders(PL& pl, registry::Registry& reg) : mVOL(pl.mVOL, reg), Sus(pl.Sus, reg) {}

}  // namespace vornic
