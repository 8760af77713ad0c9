/*
 * Builds the window of sliders and keeps each slider in step with the number beside it. A change
 * of value runs through one valueChanged handler, which updates the number and then calls onMoved,
 * unless `showing_` says the change came from Show. sliders_ and values_ are filled together, so
 * one index serves both and is also the index the owner is told.
 */
#include "player/window/ControllersDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace vornic {

ControllersDialog::ControllersDialog(QWidget* owner, const std::vector<QString>& names)
    : QDialog(owner) {
    setObjectName(QStringLiteral("ControllersDialog"));
    setWindowTitle(QStringLiteral("Controllers"));
    setModal(false);
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < names.size(); ++i) {
        const int row = static_cast<int>(i);
        // The ampersand makes the first letter a shortcut, and the buddy set below sends it to the
        // slider: Alt+V reaches Volume.
        auto* label = new QLabel(QStringLiteral("&") + names[i] + QLatin1Char(':'), this);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(names[i]);
        slider->setAccessibleName(names[i]);
        slider->setRange(0, 127);
        slider->setPageStep(8);
        slider->setMinimumWidth(200);
        label->setBuddy(slider);
        auto* value = new QLabel(QStringLiteral("0"), this);
        // Room for four digits, though the highest value has three, so the column keeps its width
        // as the number grows from 9 to 100.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(value, row, 2);
        sliders_.push_back(slider);
        values_.push_back(value);
        connect(slider, &QSlider::valueChanged, this, [this, row, value](int v) {
            value->setText(QString::number(v));
            if (!showing_ && onMoved) onMoved(row, v);
        });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void ControllersDialog::Show(int index, int value) {
    QSlider* slider = Slider(index);
    if (!slider) return;
    showing_ = true;
    slider->setValue(value);
    // Reads the value back because the slider holds it to 0-127: showing 200 gives 127 in both
    // places.
    values_[static_cast<size_t>(index)]->setText(QString::number(slider->value()));
    showing_ = false;
}

int ControllersDialog::Value(int index) const {
    const QSlider* slider = Slider(index);
    return slider ? slider->value() : -1;
}

void ControllersDialog::Move(int index, int value) {
    // `showing_` is false here, so onMoved is called; a move to where the knob already stands
    // changes nothing and is not told.
    if (QSlider* slider = Slider(index)) slider->setValue(value);
}

QSlider* ControllersDialog::Slider(int index) const {
    return index >= 0 && index < static_cast<int>(sliders_.size())
               ? sliders_[static_cast<size_t>(index)]
               : nullptr;
}

}  // namespace vornic
