#pragma once
// The key map editor: a small panel over the window's controls (the on-screen keyboard stays in
// sight) that changes the map in use. Press a computer key, then click the on-screen key it
// should play, or choose a control, or "Plays nothing"; the key labels show the map as it is
// being changed. Save writes the map to the user's folder (atomically: a file of the user's, or
// a copy of one that came with the program, which then takes its place) and plays it; Cancel
// leaves everything as it was. While the editor is open the keys and the on-screen keyboard
// choose, and play nothing.
//
// It is used from the keyboard as well: a key pressed is the key to change (Shift+Esc: Esc
// itself, Shift+Tab: Tab), Tab goes to the list of what it can play (the on-screen keys too, so no
// click is needed) and on to Save and Cancel, and Esc closes the editor without saving. What the
// prompt says is said to a screen reader too.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "player/engine/MessageBoxes.h"
#include "player/keymaps/KeyMap.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace vornic {

class KeyLabels;
class KeyMaps;
class Keyboard;
class MouseKeys;
class PL;

class KeyMapEditor : public QObject {
  public:
    struct Parts {
        PL& pl;
        Keyboard& keyboard;
        MouseKeys& mouseKeys;
        KeyLabels& keyLabels;
        KeyMaps& keyMaps;
        MessageBoxes& boxes;
    };
    explicit KeyMapEditor(Parts parts);
    ~KeyMapEditor() override;

    // Opens on the map in use, as its file says now (the held keys are released first).
    void Open();
    bool IsOpen() const;

    // What the user does with it.
    void KeyPressed(int16_t keyCode, int16_t shift = 0);  // the key to change; Esc cancels
    void OnScreenKeyClicked(int index);                   // it plays that on-screen key
    void ControlChosen(ControlAction control, int16_t argument = 0);
    void PlaysNothing();
    // Writes the map and plays it, and closes; a map that cannot be written says why in a
    // message and the editor stays open. False then.
    bool Save();
    void Cancel();

    const KeyMap& Map() const { return map_; }
    std::optional<int16_t> Chosen() const { return chosen_; }
    QString Prompt() const;
    QWidget* View() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Close();
    void Show();
    void Choose(int row);
    void Announce();
    void Assign(std::optional<KeyAction> action);
    void LightChosenKey();
    QString Describe(int16_t keyCode) const;

    Parts p_;
    KeyMap map_;
    std::string originalText_;  // the file the map was read from; its other lines stay
    std::optional<int16_t> chosen_;
    bool open_ = false;
    bool changed_ = false;  // a key was given something since it opened
    QString message_;       // a word on the last thing done, before the prompt
    QString said_;          // what the prompt last said to a screen reader
    QPointer<QFrame> view_;
    QLabel* title_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLabel* file_ = nullptr;
    QComboBox* controls_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace vornic
