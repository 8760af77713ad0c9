#pragma once
// Facts about the running program.

#include <QString>

namespace vornic::forms {

// The folder that holds the program file, without a trailing separator.
QString AppPath();

}  // namespace vornic::forms
