#pragma once
// The main window PL: a borderless skinned panel holding the controls of its description at
// their places. Its handlers live in files of their own and connect to the controls' signals
// (the forms' MouseDown/MouseUp/Click with the element index, Picture1's KeyDown/KeyUp, the
// form's Load/Activate/QueryUnload and mouse events).

#include <QString>
#include <QWidget>

#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

namespace vornic {

class PL : public forms::Form {
    Q_OBJECT
  public:
    explicit PL(QWidget* parent = nullptr);

    // The window's controls, by their designer names.
    forms::Image* Image10 = nullptr;           // Menu
    forms::ControlArray<forms::Image> Image8;  // mode I, mode II
    forms::Image* Image7 = nullptr;            // Minimize
    forms::Image* Image1 = nullptr;            // Close
    forms::Label* Label1 = nullptr;            // instrument
    forms::Image* Image2 = nullptr;            // instrument list button
    forms::Label* Label2 = nullptr;            // chord type
    forms::Image* Image3 = nullptr;            // chord list button
    forms::Image* Image9 = nullptr;            // panic
    forms::Label* Label3 = nullptr;            // transposition
    forms::Image* Image5 = nullptr;            // pitch down
    forms::Image* Image6 = nullptr;            // pitch up
    forms::ControlArray<forms::Image> Image4;  // octaves 1 to 9
    forms::Label* Label4 = nullptr;            // MIDI device
    forms::PictureBox* Picture1 = nullptr;     // holds the keyboard focus
    forms::ListBox* List1 = nullptr;           // instruments
    forms::ListBox* List2 = nullptr;           // chord types
    forms::ControlArray<forms::Shape> SD;      // key indicators 0 to 29
    // Where the two slider controls live: each control is created as the only child of its
    // host and fills it; the host carries the place, size and tooltip.
    QWidget* mVOL = nullptr;
    QWidget* Sus = nullptr;

    // Puts a control (a slider) into its host, filling it and following its size.
    static void HostControl(QWidget* host, QWidget* control);

    // A control by its designer name and element index (-1 outside an array); nothing when
    // there is no such control.
    QWidget* ControlNamed(const QString& name, int index = -1) const;
};

}  // namespace vornic
