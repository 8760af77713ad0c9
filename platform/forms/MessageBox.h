#pragma once
// Message boxes with an icon, a title and an OK button.

#include <QString>

namespace vornic::forms {

enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

// Shows the message modally and returns once the user has dismissed it; `details`, when not
// empty, behind its Show Details button.
void ShowMessageBox(const QString& text, const QString& title, MsgIcon icon,
                    const QString& details = {});

}  // namespace vornic::forms
