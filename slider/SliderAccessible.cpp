/*
 * Translates between the slider's range units and the units its host speaks in, for assistive
 * technology. While controls exist, Qt holds a factory that makes one of these interfaces for a
 * SliderView. Names, scale and unit are read from the view's parent widget at each query, so
 * nothing is cached; writes and actions go through the view's MoveTo. The view may be destroyed
 * first, which is why the methods test view_.
 */
#include "slider/SliderAccessible.h"

#include <cmath>

#include "slider/Dravex2.h"
#include "slider/SliderView.h"

namespace dravex {
namespace {

int g_controls = 0;

// The class name is ignored and the cast decides; null for other objects lets Qt try its other
// factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* view = dynamic_cast<SliderView*>(object);
    return view ? new SliderAccessible(view) : nullptr;
}

}  // namespace

void ControlMade() {
    if (g_controls++ == 0) QAccessible::installFactory(Factory);
}

void ControlGone() {
    // Gone with the last control: a host may unload the library after that.
    if (--g_controls == 0) QAccessible::removeFactory(Factory);
}

SliderAccessible::SliderAccessible(SliderView* view)
    : QAccessibleWidget(view, QAccessible::Slider), view_(view) {}

QWidget* SliderAccessible::Host() const {
    return view_ ? view_->parentWidget() : nullptr;
}

// A missing, non-numeric, zero or negative scale counts as 1, so callers can divide by the result.
double SliderAccessible::Scale() const {
    const QWidget* host = Host();
    const double scale = host ? host->property(kValueScaleProperty).toDouble() : 0;
    return scale > 0 ? scale : 1;
}

double SliderAccessible::Step() const {
    if (!view_) return 1;
    const SliderModel& model = view_->Model();
    const double pixel = static_cast<double>(model.UnitsPerTwip()) * model.PixelTwips();
    // A step below one host unit could vanish in the rounded value. At 157 units per twip and 15
    // twips per pixel, a pixel is 2355 units; a scale of 5000 would win over it.
    return std::max(pixel, Scale());
}

QAccessible::State SliderAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = false;  // the keys stay with the host
    if (view_ && !view_->PicturesEnabled()) state.disabled = true;
    return state;
}

QString SliderAccessible::text(QAccessible::Text t) const {
    const QWidget* host = Host();
    switch (t) {
        case QAccessible::Name:
            // An empty text falls through to the next source: the host's name, its tooltip, the
            // view's tooltip, then a fixed word.
            if (host && !host->accessibleName().isEmpty()) return host->accessibleName();
            if (host && !host->toolTip().isEmpty()) return host->toolTip();
            return view_ && !view_->toolTip().isEmpty() ? view_->toolTip()
                                                        : QStringLiteral("Slider");
        case QAccessible::Description:
            return host ? host->accessibleDescription() : QString();
        case QAccessible::Value: {
            QString value = currentValue().toString();
            const QString unit = host ? host->property(kValueUnitProperty).toString() : QString();
            if (!unit.isEmpty()) value += QLatin1Char(' ') + unit;
            return value;
        }
        default:
            return QAccessibleWidget::text(t);
    }
}

void* SliderAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast has to be made here: the value interface is a second base, so its address differs
    // from that of the object's first base.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant SliderAccessible::currentValue() const {
    if (!view_) return 0;
    // With a scale of 1000, 2500 is 2.5 and reads as 2, while 3500 reads as 4.
    const double value = view_->Model().Value().GetNumber() / Scale();
    // In the host's whole units, as the host itself takes the value.
    return Scale() != 1 ? std::nearbyint(value) : value;
}

void SliderAccessible::setCurrentValue(const QVariant& value) {
    bool ok = false;
    const double wanted = value.toDouble(&ok);
    // A value that is not a number is ignored; 3 at a scale of 1000 asks for 3000.
    if (ok && view_) view_->MoveTo(wanted * Scale());
}

QVariant SliderAccessible::maximumValue() const {
    if (!view_) return 0;
    const auto range = view_->Model().Range().ToDouble();
    return range ? range.value / Scale() : 0.0;
}

QVariant SliderAccessible::minimumValue() const {
    return 0.0;
}

QVariant SliderAccessible::minimumStepSize() const {
    return Scale() != 1 ? 1.0 : 0.0;
}

QStringList SliderAccessible::actionNames() const {
    return {increaseAction(), decreaseAction()};
}

void SliderAccessible::doAction(const QString& name) {
    if (!view_) return;
    // Steps start from the unrounded model value, so rounding for speech does not build up over
    // repeated steps.
    const double now = view_->Model().Value().GetNumber();
    if (name == increaseAction())
        view_->MoveTo(now + Step());
    else if (name == decreaseAction())
        view_->MoveTo(now - Step());
}

}  // namespace dravex
