/*
 * Turns a key map into the text of the help sheet: a title, one or two rows of note keys, a list
 * of control lines and a footer. KeysHelp makes several passes over the map's entries and appends
 * to one list, so the order of the passes is the order on the sheet: notes and chords, then the
 * table of controls, then the numbered controls. One Namer turns key codes into text for all of
 * them. Nothing is kept between calls, and the map is only read.
 */
#include "player/handlers/KeysHelp.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/keypositions/KeyPositions.h"
#include "player/handlers/Expression.h"
#include "player/keylayouts/KeyLayouts.h"
#include "player/resources/PLDescription.h"

namespace vornic {

namespace {

namespace vk = keyboard::vk;
using A = ControlAction;
using C = ExpressionControl;
using Kind = KeyAction::Kind;

// Indexed by note modulo 12, with C at 0. The note rows index it by on-screen key instead, which
// works because key 0 is a C.
constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

// The keys that type nothing, by the names printed on them.
constexpr std::pair<int16_t, const char*> kNamedKeys[] = {
    {vk::kUp, "Up"},
    {vk::kDown, "Down"},
    {vk::kLeft, "Left"},
    {vk::kRight, "Right"},
    {vk::kPageUp, "PgUp"},
    {vk::kPageDown, "PgDn"},
    {vk::kSpace, "Space"},
    {vk::kEscape, "Esc"},
    {vk::kLeftShift, "Shift"},
    {vk::kRightShift, "Shift"},
    {vk::kHome, "Home"},
    {vk::kEnd, "End"},
    {vk::kInsert, "Ins"},
    {vk::kDelete, "Del"},
    {vk::kCapsLock, "Caps Lock"},
    {vk::kTab, "Tab"},
    {vk::kBackspace, "Backspace"},
    {vk::kReturn, "Enter"},
};

// The controls, two to a line where they go together, in the order the sheet lists them.
struct ControlLine {
    ControlAction first;
    // With a second action the line shows both sets of keys around a slash, in the same order as
    // the words in `what`.
    std::optional<ControlAction> second;
    const char* what;
};
// A control action that is neither here nor in NumberedLine gets no line on the sheet. The octave
// entry only marks the place: OctaveLines writes its own text there.
constexpr ControlLine kControlLines[] = {
    {A::PreviousInstrument, A::NextInstrument, "instrument down / up"},
    {A::PreviousChord, A::NextChord, "chord type down / up"},
    {A::PitchUp, A::PitchDown, "transpose up / down"},
    {A::Octave, std::nullopt, "octave"},
    {A::SwitchLayout, std::nullopt, "mode I / mode II"},
    {A::ModeI, std::nullopt, "mode I"},
    {A::ModeII, std::nullopt, "mode II"},
    {A::Panic, std::nullopt, "panic: every note stops"},
    {A::SustainPedal, std::nullopt, "sustain pedal, held"},
    {A::BendUp, A::BendDown, "pitch bend up / down"},
    {A::ModulationUp, A::ModulationDown, "modulation up / down"},
    {A::VelocityDown, A::VelocityUp, "velocity down / up"},
    {A::PedalLatch, std::nullopt, "sustain pedal latch"},
    {A::SostenutoPedal, std::nullopt, "sostenuto pedal, held"},
    {A::SoftPedal, std::nullopt, "soft pedal, held"},
    {A::Help, std::nullopt, "these keys"},
    {A::Arpeggiator, std::nullopt, "arpeggiator on / off"},
    {A::ArpLatch, std::nullopt, "arpeggiator latch"},
    {A::TapTempo, std::nullopt, "tap tempo"},
};

// The controls whose numbers say what each key does: a line for each key.
QString NumberedLine(const KeyAction& action) {
    switch (action.control) {
        case A::Controller:
            return QStringLiteral("controller %1 to %2, held")
                .arg(action.argument)
                .arg(action.value);
        case A::ControllerToggle:
            return QStringLiteral("controller %1 on / off").arg(action.argument);
        case A::Program:
            return QStringLiteral("program %1").arg(action.argument);
        case A::Bank:
            return QStringLiteral("bank %1").arg(action.argument);
        default:
            // The empty string tells KeysHelp to add no line, so the controls of the table above
            // are not listed twice.
            return {};
    }
}

class Namer {
  public:
    explicit Namer(const std::function<QString(int16_t)>& keyName) : keyName_(keyName) {}

    // The first source that knows the code wins: the fixed names, F1 to F12, the caller's labels,
    // the plain letter or digit, and last the key code's own name. The fixed names come before the
    // caller's, so a label function cannot rename Space or Shift.
    QString operator()(int16_t code) const {
        for (const auto& [named, text] : kNamedKeys)
            if (named == code) return QString::fromLatin1(text);
        if (code >= vk::kF1 && code < vk::kF1 + 12)
            return QStringLiteral("F%1").arg(code - vk::kF1 + 1);
        // An empty std::function throws when called, so it is tested first; no function and an
        // empty answer both fall through to the names below.
        QString name = keyName_ ? keyName_(code) : QString();
        if (!name.isEmpty()) return name;
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
            return QString(QChar(code));
        return QString::fromLatin1(keyboard::NameOfKeyCode(code));
    }

  private:
    // A reference, not a copy: the function given to the constructor must outlive the Namer.
    const std::function<QString(int16_t)>& keyName_;
};

// The keys that run `action` (any octave button's for an octave): those of the map, then the
// expression key of the action when the map leaves it free. Shift is named once.
std::vector<int16_t> KeysOf(const KeyMap& map, ControlAction action) {
    std::vector<int16_t> keys;
    for (const KeyMapEntry& entry : map.entries)
        if (entry.action.kind == Kind::Control && entry.action.control == action &&
            !(entry.keyCode == vk::kRightShift && map.Find(vk::kLeftShift)))
            keys.push_back(entry.keyCode);
    // The expression actions follow one another from BendUp in the order of ExpressionKeys, so the
    // distance from BendUp is the index there. An action declared before BendUp gives a negative
    // number and one past the last expression control is too large; both skip the lookup.
    const int expression = static_cast<int>(action) - static_cast<int>(A::BendUp);
    if (expression >= 0 && expression < kExpressionControls) {
        const int16_t code = ExpressionKeys()[static_cast<size_t>(expression)].keyCode;
        // A key that the map uses for anything at all no longer works as an expression key here,
        // so it is left out.
        if (!map.Find(code)) keys.push_back(code);
    }
    return keys;
}

QString Names(const Namer& name, const std::vector<int16_t>& keys) {
    QStringList names;
    for (int16_t code : keys) names << name(code);
    return names.join(QStringLiteral(", "));
}

QString NoteName(int note) {
    // Note 60 gives 60 % 12 = 0 and 60 / 12 - 1 = 4, so "C4"; note 0 is "C-1".
    return QString::fromLatin1(kNoteNames[note % 12]) + QString::number(note / 12 - 1);
}

// The octave buttons: one line for a run of keys over all nine, else a line for each key.
void OctaveLines(const KeyMap& map, const Namer& name,
                 std::vector<HelpSheetContent::Control>& lines) {
    constexpr int kButtons = 9;
    std::vector<const KeyMapEntry*> octave;
    std::vector<std::optional<int16_t>> byButton(kButtons);
    for (const KeyMapEntry& entry : map.entries) {
        if (entry.action.kind != Kind::Control || entry.action.control != A::Octave) continue;
        octave.push_back(&entry);
        const int button = entry.action.argument;
        // The first key found for a button stays; a button number outside 0 to 8 is not entered
        // here but still counts in `octave`.
        if (button >= 0 && button < kButtons && !byButton[static_cast<size_t>(button)])
            byButton[static_cast<size_t>(button)] = entry.keyCode;
    }
    // Nine entries that fill all nine buttons mean exactly one key for each. A tenth key, or a
    // button without one, gives separate lines, so no key goes unmentioned.
    if (octave.size() == kButtons &&
        std::ranges::all_of(byButton, [](const auto& key) { return key.has_value(); })) {
        lines.push_back(
            {name(*byButton.front()) + QStringLiteral(" \u2013 ") + name(*byButton.back()),
             QStringLiteral("octave 1 to 9")});
        return;
    }
    for (const KeyMapEntry* entry : octave)
        lines.push_back(
            {name(entry->keyCode), QStringLiteral("octave %1").arg(entry->action.argument + 1)});
}

}  // namespace

HelpSheetContent KeysHelp(const KeyMap& map, const std::function<QString(int16_t)>& keyName) {
    const Namer name(keyName);
    HelpSheetContent content;
    content.title = QStringLiteral("Keys of ") + QString::fromStdString(map.name);

    // The on-screen keys in order; more than one octave and a half play from two rows of the
    // keyboard: the lower octave on one, the rest on the other.
    int count = 0;
    // The highest index plus one, not the number of entries, so gaps in the map count too.
    for (const KeyMapEntry& entry : map.entries)
        if (entry.action.kind == Kind::Key) count = std::max(count, entry.action.index + 1);
    // With 30 keys, indexes 0 to 11 go in the first row and 12 to 29 in the second; with 16 or
    // fewer, split equals count and there is one row.
    const int split = count > 16 ? 12 : count;
    content.noteRows.resize(count == 0 ? 0 : split < count ? 2 : 1);
    for (int index = 0; index < count; ++index) {
        const std::optional<int16_t> code = map.KeyCodeOfIndex(index);
        // An index that no key plays leaves no blank; the row just closes up.
        if (!code) continue;
        content.noteRows[index < split ? 0 : 1].push_back(
            {name(*code), QString::fromLatin1(kNoteNames[index % 12]),
             resources::IsBlackKey(index)});
    }

    // Notes and chords of their own, as they stand.
    for (const KeyMapEntry& entry : map.entries) {
        if (entry.action.kind != Kind::Note && entry.action.kind != Kind::Chord) continue;
        QStringList notes;
        for (uint8_t note : entry.action.notes) notes << NoteName(note);
        content.controls.push_back({name(entry.keyCode), notes.join(QLatin1Char(' '))});
    }

    for (const ControlLine& line : kControlLines) {
        if (line.first == A::Octave) {
            OctaveLines(map, name, content.controls);
            continue;
        }
        const std::vector<int16_t> first = KeysOf(map, line.first);
        const std::vector<int16_t> second =
            line.second ? KeysOf(map, *line.second) : std::vector<int16_t>{};
        // One key on either side is enough for a line; a control without keys is left out.
        if (first.empty() && second.empty()) continue;
        QString keys = Names(name, first);
        if (line.second) keys += QStringLiteral(" / ") + Names(name, second);
        content.controls.push_back({keys, QString::fromLatin1(line.what)});
    }

    for (const KeyMapEntry& entry : map.entries)
        if (entry.action.kind == Kind::Control)
            if (const QString what = NumberedLine(entry.action); !what.isEmpty())
                content.controls.push_back({name(entry.keyCode), what});

    content.footer =
        QStringLiteral("Mouse wheel over the keys: pitch bend    Ctrl + wheel: modulation");
    return content;
}

}  // namespace vornic
