#pragma once
// What a control was just set to (the bend, the modulation, the velocity, the pedal), shown
// for a moment on the face of the main window: on the speaker grille left of the keyboard,
// where it never covers a key being played. It takes neither the mouse nor the keyboard focus,
// and costs nothing while hidden.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "platform/forms/Twips.h"

namespace vornic {

class ValueFlash : public QWidget {
  public:
    // A bar under the value shows where it lies in its range: from the left edge, or from the
    // middle for a value that goes both ways (the bend).
    struct Bar {
        double fraction = 0;  // 0-1 of the range
        bool fromMiddle = false;
    };

    explicit ValueFlash(QWidget* face);

    // Shows `title` over `value` for kShown, replacing what it showed.
    void Flash(const QString& title, const QString& value, std::optional<Bar> bar = std::nullopt);

    QString Title() const { return title_; }
    QString Value() const { return value_; }

    static constexpr int kShownMs = 1500;
    // On the grille left of the keyboard, in twips.
    static constexpr forms::TwipsRect kPlace{330, 2130, 1680, 960};

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    QString value_;
    std::optional<Bar> bar_;
    QTimer hide_;
};

}  // namespace vornic
