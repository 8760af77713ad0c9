#pragma once
// The desktop's file dialogs, for the player's own choices: a file to open, a file to save.

#include <QString>
#include <optional>

class QWidget;

namespace vornic::forms {

// The file the user picked, or nothing when they cancelled. `filter` is Qt's name filter, for
// instance "SoundFonts (*.sf2 *.sf3)"; `start` the folder (or file, when saving) to start at.
std::optional<QString> AskFileToOpen(QWidget* owner, const QString& title, const QString& start,
                                     const QString& filter);
std::optional<QString> AskFileToSave(QWidget* owner, const QString& title, const QString& start,
                                     const QString& filter);

}  // namespace vornic::forms
