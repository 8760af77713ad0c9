#pragma once
// The sliders as screen readers see them: a slider named by its host, with a value that can be
// read, set, and stepped up and down (Dravex2.h tells the host's part). The interfaces come
// from a factory that the library hands Qt while any of its controls is alive; Qt asks it only
// when an assistive technology asks about a slider's widget, which the host's window holds
// among its children, so the host's accessibility tree reaches it as it reaches any widget.

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPointer>

namespace dravex {

class SliderView;

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SliderAccessible(SliderView* view);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    // The thumb and the track are parts of the slider, not objects of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleValueInterface, in the host's units.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // Increase and decrease: one pixel's worth of thumb travel.
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

  private:
    double Scale() const;
    double Step() const;  // range units
    QWidget* Host() const;

    QPointer<SliderView> view_;
};

// While any control of the library is alive, Qt knows the factory of its interfaces.
void ControlMade();
void ControlGone();

}  // namespace dravex
