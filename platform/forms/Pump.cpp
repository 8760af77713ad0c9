/*
 * Makes one pass over the waiting Qt events without blocking, and does nothing before an
 * application exists.
 */
#include "platform/forms/Pump.h"

#include <QCoreApplication>

namespace vornic::forms {

void DoEvents() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vornic::forms
