/*
 * Works out what each on-screen key is called from the player's state and the sound panel, and
 * gives that text to the key labels and the tooltips. The labels fetch a key's second line through
 * a function that is set only while names are shown; a tooltip's text is made when the window gets
 * a tooltip event. No name is stored here, so after a change of octave, sound or spelling, Refresh
 * has the labels and the listener read the names again.
 */
#include "player/handlers/NoteNames.h"

#include <QHelpEvent>
#include <QToolTip>

#include "platform/forms/Twips.h"
#include "player/handlers/KeyLabels.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

NoteNames::NoteNames(PL& pl, const PlayerState& state, const PanelReadout& panel, KeyLabels& labels)
    : pl_(pl), state_(state), panel_(panel), labels_(labels) {}

NoteNames::~NoteNames() {
    // The function given to the labels calls into this object, so it is taken back before the
    // object goes.
    labels_.SetSecondLine(nullptr);
}

void NoteNames::Connect() {
    pl_.installEventFilter(this);
}

void NoteNames::SetShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    labels_.SetSecondLine(shown ? KeyLabels::SecondLine([this](int i) { return Face(i); })
                                : KeyLabels::SecondLine());
    if (renamed_) renamed_();
}

void NoteNames::SetSpelling(resources::NoteSpelling spelling) {
    // Kept even while the names are hidden: Refresh does nothing then, and the next SetShown(true)
    // uses it.
    spelling_ = spelling;
    Refresh();
}

QString NoteNames::NoteOfKey(int index) const {
    const std::optional<int> note = NoteOfOnScreenKey(state_, panel_, index);
    return note ? resources::NoteName(*note, spelling_) : QString();
}

QString NoteNames::DrumOfKey(int index) const {
    if (!drums_ || !drums_(index)) return {};
    const std::optional<int> note = NoteOfOnScreenKey(state_, panel_, index);
    if (!note) return {};
    // A note without a percussion name, such as 26, gives an empty text, and Tooltip falls back to
    // the note alone.
    return resources::PercussionName(*note).value_or(QString());
}

QString NoteNames::Face(int index) const {
    if (!shown_ || resources::IsBlackKey(index)) return {};
    return NoteOfKey(index);
}

QString NoteNames::Tooltip(int index) const {
    if (!shown_) return {};
    const QString note = NoteOfKey(index);
    const QString drum = DrumOfKey(index);
    if (drum.isEmpty()) return note;
    return drum + QStringLiteral(" (") + note + QLatin1Char(')');
}

void NoteNames::Refresh() {
    if (!shown_) return;
    labels_.Refresh();
    if (renamed_) renamed_();
}

bool NoteNames::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pl_ && event->type() == QEvent::ToolTip && shown_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int key = resources::KeyAt(forms::PixelsToTwipsX(help->pos().x()),
                                         forms::PixelsToTwipsY(help->pos().y()));
        if (key >= 0) {
            QToolTip::showText(help->globalPos(), Tooltip(key), &pl_);
            // The event ends here; a point off the keys goes on to the base class.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vornic
