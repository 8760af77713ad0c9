#pragma once
// A whole number asked of the user in a small dialog of the desktop's (the tempo, say).

#include <QString>
#include <optional>

class QWidget;

namespace vornic::forms {

// The number the user gave, from `min` to `max`, starting at `value`; nothing when cancelled.
std::optional<int> AskNumber(QWidget* owner, const QString& title, const QString& label, int value,
                             int min, int max);

}  // namespace vornic::forms
