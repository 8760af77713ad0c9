/*
 * Shows the drawn keyboard to screen readers as a group of buttons, though no key is a widget. The
 * constructor installs a factory and lays an empty widget over the keys; Qt asks the factory for
 * that widget's interface, and the group makes each key's interface on first request. Questions
 * flow inward: a key holds only its index and asks AccessibleKeys for its name and pressed state
 * each time. Changes flow outward by two paths: an event filter on the indicators and rings
 * reports pressing, and Renamed reports names that differ from those last told.
 */
#include "player/handlers/AccessibleKeys.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"
#include "platform/variant/Variant.h"
#include "player/handlers/KeyLabels.h"
#include "player/handlers/NoteNames.h"
#include "player/handlers/SoundingKeys.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

QRect PixelsOf(const resources::KeyArea& a) {
    return {forms::TwipsToPixelsX(a.left), forms::TwipsToPixelsY(a.top),
            forms::TwipsToPixelsX(a.width), forms::TwipsToPixelsY(a.height)};
}

// The group's widget: a place over the keyboard picture, invisible to the eye and the mouse.
class KeyboardArea : public QWidget {
  public:
    KeyboardArea(PL& pl, AccessibleKeys& keys, const SoundingKeys& sounding)
        : QWidget(&pl), pl(pl), keys(keys), sounding(sounding) {
        setObjectName(QStringLiteral("Keyboard"));
        setAccessibleName(QStringLiteral("Keyboard"));
        setAccessibleDescription(
            QStringLiteral("Two octaves and a fourth, from C to F; each key says the note it "
                           "plays and the computer key that plays it"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        forms::PlaceInTwips(*this, KeyBed());
        lower();  // under everything drawn over the keys
    }
    PL& pl;
    AccessibleKeys& keys;
    const SoundingKeys& sounding;
};

class KeyboardAccessible;

// One key: an object of the screen reader's tree that is no widget of its own.
class KeyAccessible : public QAccessibleInterface {
  public:
    // The area is held through a QPointer, so an interface that outlives the widget turns invalid
    // and answers with empty values instead of following a dead pointer.
    KeyAccessible(KeyboardArea* area, int index) : area_(area), index_(index) {}

    int Index() const { return index_; }
    // The name screen readers were last given, to tell when it changes.
    const QString& Told() const { return told_; }

    bool isValid() const override { return area_ != nullptr; }
    // With no QObject behind it, Qt cannot find a key by its object; the id the group registers in
    // child() is the handle to it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return area_ ? area_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return area_ ? QAccessible::queryAccessibleInterface(area_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!area_) return {};
        switch (t) {
            case QAccessible::Name:
                // Asking for the name also records it. TellRenamed compares against this record,
                // and an empty one means no name has been asked for yet.
                told_ = area_->keys.KeyName(index_);
                return told_;
            case QAccessible::Description:
                return resources::IsBlackKey(index_) ? QStringLiteral("black key")
                                                     : QStringLiteral("white key");
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!area_) return {};
        // Key areas are in twips relative to PL, not to the keyboard widget, so the corner is
        // mapped through PL.
        const QRect pixels = PixelsOf(resources::PLKeyAreas()[static_cast<size_t>(index_)]);
        return QRect(area_->pl.mapToGlobal(pixels.topLeft()), pixels.size());
    }
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!area_ || !area_->isVisible()) state.invisible = true;
        const bool held = area_ && area_->keys.KeyPressed(index_);
        state.pressed = held;
        // Also checked: the state change that reaches the screen reader as an event.
        state.checkable = true;
        state.checked = held;
        return state;
    }

  private:
    QPointer<KeyboardArea> area_;
    int index_;
    mutable QString told_;
};

// Tells the screen reader when a key starts or stops sounding: its indicator or its ring shows
// or hides.
class IndicatorWatch : public QObject {
  public:
    // The area is the parent and deletes the watch with itself, which is why a plain pointer to it
    // is enough here.
    IndicatorWatch(KeyboardArea* area, const SoundingKeys& sounding) : QObject(area), area_(area) {
        for (forms::Shape* indicator : area->pl.SD) indicator->installEventFilter(this);
        for (int i = 0; i < SoundingKeys::kKeys; ++i)
            if (forms::Shape* ring = sounding.Ring(i)) ring->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The ToParent events follow a shape's own showing and hiding, even while the window
        // itself is hidden. That matches the isVisibleTo test in KeyPressed.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            Tell(static_cast<forms::Shape*>(watched)->Index());
        return QObject::eventFilter(watched, event);
    }

  private:
    void Tell(int index) {
        if (!forms::AccessibilityActive()) return;
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(area_);
        QAccessibleInterface* key = group ? group->child(index) : nullptr;
        if (!key) return;
        // These flags say which states changed, not their new values; the screen reader reads
        // those from the key's state().
        QAccessible::State changed;
        changed.pressed = true;
        changed.checked = true;
        QAccessibleStateChangeEvent event(key, changed);
        QAccessible::updateAccessibility(&event);
    }
    KeyboardArea* area_;
};

class KeyboardAccessible : public QAccessibleWidget {
  public:
    explicit KeyboardAccessible(KeyboardArea* area)
        : QAccessibleWidget(area, QAccessible::Grouping), area_(area) {}
    // Registered interfaces stay in Qt's cache until deleted by id, so the group removes the ones
    // it made. An id of 0 marks a key that was not asked for.
    ~KeyboardAccessible() override {
        for (QAccessible::Id id : ids_)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return AccessibleKeys::kKeys; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= AccessibleKeys::kKeys) return nullptr;
        // Qt makes the group's interface whenever the window shows; only a screen reader asks
        // for its keys, and from then on their indicators are watched.
        if (!watching_ && area_) {
            watching_ = true;
            new IndicatorWatch(area_, area_->sounding);
        }
        // The reference lets the new id land in the array, so later calls return the same
        // interface. indexOfChild depends on that, since it compares pointers.
        QAccessible::Id& id = ids_[static_cast<size_t>(index)];
        if (!id) id = QAccessible::registerAccessibleInterface(new KeyAccessible(area_, index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i] && QAccessible::accessibleInterface(ids_[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!area_) return nullptr;
        // The reverse of a key's rect(): screen pixels become PL's pixels, then twips for KeyAt. A
        // negative result means the point is on no key.
        const QPoint at = area_->pl.mapFromGlobal(QPoint(x, y));
        const int key =
            resources::KeyAt(forms::PixelsToTwipsX(at.x()), forms::PixelsToTwipsY(at.y()));
        return key >= 0 ? child(key) : nullptr;
    }

    // Tells the names that changed since the screen reader last asked.
    void TellRenamed() {
        // Keys not made yet have id 0, give no interface and are skipped. A key told as "C3, key
        // A" that now reads "C4, key A" gets an event; if it goes back before the next request,
        // the record matches again and nothing is sent.
        for (size_t i = 0; i < ids_.size(); ++i) {
            auto* key = static_cast<KeyAccessible*>(QAccessible::accessibleInterface(ids_[i]));
            if (!key || key->Told().isEmpty() || key->Told() == area_->keys.KeyName(key->Index()))
                continue;
            QAccessibleEvent event(key, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

  private:
    QPointer<KeyboardArea> area_;
    mutable std::array<QAccessible::Id, AccessibleKeys::kKeys> ids_{};
    mutable bool watching_ = false;
};

// Qt offers objects of other kinds here too; null leaves them to the other factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* area = dynamic_cast<KeyboardArea*>(object);
    return area ? new KeyboardAccessible(area) : nullptr;
}

// Indexed by note modulo 12, so the order must start at C and rise by semitones.
constexpr const char* kNoteNames[12] = {"C",       "C sharp", "D",       "D sharp", "E",       "F",
                                        "F sharp", "G",       "G sharp", "A",       "A sharp", "B"};

}  // namespace

AccessibleKeys::AccessibleKeys(PL& pl, const PlayerState& state, const PanelReadout& panel,
                               const KeyLabels& labels, const SoundingKeys& sounding)
    : pl_(pl), state_(state), panel_(panel), labels_(labels), sounding_(sounding) {
    // Qt's list of factories belongs to the whole process, so one installation serves each
    // AccessibleKeys made later. It comes before the area is created, so that the area's first
    // interface is already ours.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(Factory);
    }
    area_ = new KeyboardArea(pl, *this, sounding);
    area_->show();
}

AccessibleKeys::~AccessibleKeys() {
    // Deleting the widget also takes it out of PL's children, so PL does not delete it again.
    delete area_;
}

QWidget* AccessibleKeys::Widget() const {
    return area_;
}

// Note 70 gives 70 % 12 = 10, "A sharp", and 70 / 12 - 1 = 4, so "A sharp 4"; the space is added
// only after names longer than one letter. The note must not be negative, or the remainder would
// index before the table; KeyName checks the range first.
QString AccessibleKeys::NoteName(int note) {
    const char* name = kNoteNames[note % 12];
    const int octave = note / 12 - 1;
    return QString::fromLatin1(name) + (std::string_view(name).size() > 1 ? " " : "") +
           QString::number(octave);
}

QString AccessibleKeys::KeyName(int index) const {
    // The transposition is read from the panel's text; text that gives no number counts as 0.
    const auto transposition = Variant::Text(panel_.Transposition()).ToInt32();
    // With a scale the key plays the scale's note at or below its own.
    const long long note =
        state_.KeyAndScale.Lock(BaseNote(state_, index) +
                                (transposition ? static_cast<long long>(transposition.value) : 0));
    if (note < 0 || note > 127) return QStringLiteral("no note");
    QString name = NoteName(static_cast<int>(note));
    // Where drums play, with the names shown, the sound the key strikes comes first.
    if (noteNames_ && noteNames_->Shown())
        if (const QString drum = noteNames_->DrumOfKey(index); !drum.isEmpty())
            name = drum + QStringLiteral(", ") + name;
    const QString key = labels_.Legend(index);
    if (!key.isEmpty()) name += QStringLiteral(", key ") + key;
    return name;
}

bool AccessibleKeys::KeyPressed(int index) const {
    // Visibility is asked relative to PL, so a held key still counts as pressed while the window
    // is hidden.
    const forms::Shape* indicator = pl_.SD(index);
    return (indicator && indicator->isVisibleTo(&pl_)) || sounding_.Rung(index);
}

void AccessibleKeys::Renamed() {
    // Without this check, the query below would make an interface for the group when no screen
    // reader is there to use it.
    if (!forms::AccessibilityActive()) return;
    // Only an interface that exists has told names that can be out of date.
    if (auto* group =
            dynamic_cast<KeyboardAccessible*>(QAccessible::queryAccessibleInterface(area_)))
        group->TellRenamed();
}

}  // namespace vornic
