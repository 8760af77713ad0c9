/*
 * Asks Qt for the program's folder, which needs a live QCoreApplication.
 */
#include "platform/forms/App.h"

#include <QCoreApplication>

namespace vornic::forms {

QString AppPath() {
    return QCoreApplication::applicationDirPath();
}

}  // namespace vornic::forms
