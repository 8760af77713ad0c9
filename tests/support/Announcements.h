#pragma once
// What the windows would tell a screen reader, heard by a test: every announcement made while
// the helper lives, whether or not an assistive technology listens.

#include <QString>
#include <QStringList>
#include <utility>

#include "platform/forms/Accessible.h"

namespace vornic::test {

struct HeardAnnouncements {
    HeardAnnouncements() {
        forms::HearAnnouncements([this](const QString& text) { texts << text; });
    }
    ~HeardAnnouncements() { forms::HearAnnouncements(nullptr); }
    HeardAnnouncements(const HeardAnnouncements&) = delete;
    HeardAnnouncements& operator=(const HeardAnnouncements&) = delete;

    // What was said since the last look.
    QStringList Take() { return std::exchange(texts, {}); }

    QStringList texts;
};

}  // namespace vornic::test
