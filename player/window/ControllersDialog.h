#pragma once
// The Controllers window: a slider for each knob a player reaches for (volume, pan, expression,
// reverb, chorus), 0 to 127, with its value beside it. Moving one tells its owner at once. A
// view alone: what a knob sends, and what it holds, is its owner's.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QSlider;

namespace vornic {

class ControllersDialog : public QDialog {
  public:
    // The knobs' names, in the order they are shown and told.
    ControllersDialog(QWidget* owner, const std::vector<QString>& names);

    // Where knob `index` stands, without telling the owner.
    void Show(int index, int value);
    int Value(int index) const;
    // As if the user moved knob `index` there.
    void Move(int index, int value);

    // Told each knob moved by the user, and where to.
    std::function<void(int index, int value)> onMoved;

    QSlider* Slider(int index) const;

  private:
    std::vector<QSlider*> sliders_;
    std::vector<QLabel*> values_;
    bool showing_ = false;
};

}  // namespace vornic
