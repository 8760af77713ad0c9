#include "player/handlers/KeysHelp.h"

#include <optional>
#include <utility>

#include "platform/keyboard/VirtualKeys.h"
#include "player/engine/KeyLayouts.h"
#include "player/handlers/Expression.h"
#include "player/resources/PLDescription.h"

namespace vornic {

namespace {

namespace vk = keyboard::vk;
using A = ControlAction;
using C = ExpressionControl;

constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

// The keys that type nothing, by the names printed on them.
constexpr std::pair<int16_t, const char*> kNamedKeys[] = {
    {vk::kUp, "Up"},           {vk::kDown, "Down"},
    {vk::kLeft, "Left"},       {vk::kRight, "Right"},
    {vk::kPageUp, "PgUp"},     {vk::kPageDown, "PgDn"},
    {vk::kSpace, "Space"},     {vk::kEscape, "Esc"},
    {vk::kLeftShift, "Shift"}, {vk::kHome, "Home"},
    {vk::kEnd, "End"},         {vk::kInsert, "Ins"},
    {vk::kDelete, "Del"},      {vk::kCapsLock, "Caps Lock"},
};

// The layout's control keys, two actions to a line.
struct LayoutPair {
    ControlAction first, second;
    const char* what;
};
constexpr LayoutPair kLayoutPairs[] = {
    {A::PreviousInstrument, A::NextInstrument, "instrument down / up"},
    {A::PreviousChord, A::NextChord, "chord type down / up"},
    {A::PitchUp, A::PitchDown, "transpose up / down"},
};

struct ExpressionPair {
    ExpressionControl first;
    std::optional<ExpressionControl> second;
    const char* what;
};
constexpr ExpressionPair kExpressionPairs[] = {
    {C::BendUp, C::BendDown, "pitch bend up / down"},
    {C::ModulationUp, C::ModulationDown, "modulation up / down"},
    {C::VelocityDown, C::VelocityUp, "velocity down / up"},
    {C::PedalLatch, std::nullopt, "sustain pedal latch"},
    {C::Help, std::nullopt, "these keys"},
};

class Namer {
  public:
    explicit Namer(const std::function<QString(int16_t)>& keyName) : keyName_(keyName) {}

    QString operator()(int16_t code) const {
        const bool typed = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
        if (typed) {
            QString name = keyName_ ? keyName_(code) : QString();
            return name.isEmpty() ? QString(QChar(code)) : name;
        }
        if (code >= vk::kF1 && code < vk::kF1 + 12)
            return QStringLiteral("F%1").arg(code - vk::kF1 + 1);
        for (const auto& [named, text] : kNamedKeys)
            if (named == code) return QString::fromLatin1(text);
        return QString::number(code);
    }

  private:
    const std::function<QString(int16_t)>& keyName_;
};

std::optional<int16_t> KeyOf(const KeyLayout& layout, ControlAction action) {
    for (const ControlKey& key : layout.controlKeys)
        if (key.action == action) return key.keyCode;
    return std::nullopt;
}

QString Pair(const Namer& name, int16_t a, std::optional<int16_t> b) {
    return b ? name(a) + QStringLiteral(" / ") + name(*b) : name(a);
}

}  // namespace

HelpSheetContent KeysHelp(const PlayerState& state,
                          const std::function<QString(int16_t)>& keyName) {
    const Namer name(keyName);
    const KeyLayout& layout = state.ModeII ? kModeII : kModeI;
    HelpSheetContent content;
    content.title =
        state.ModeII ? QStringLiteral("Keys of mode II") : QStringLiteral("Keys of mode I");

    // A layout of more than one octave and a half plays from two rows of the keyboard: the
    // lower octave on one, the rest on the other.
    const int count = static_cast<int>(layout.noteKeys.size());
    const int split = count > 16 ? 12 : count;
    content.noteRows.resize(split < count ? 2 : 1);
    for (int index = 0; index < count; ++index) {
        const std::optional<int16_t> code = KeyCodeOf(layout, static_cast<int16_t>(index));
        if (!code) continue;
        content.noteRows[index < split ? 0 : 1].push_back(
            {name(*code), QString::fromLatin1(kNoteNames[index % 12]),
             resources::IsBlackKey(index)});
    }

    for (const LayoutPair& pair : kLayoutPairs)
        if (const auto a = KeyOf(layout, pair.first))
            content.controls.push_back(
                {Pair(name, *a, KeyOf(layout, pair.second)), QString::fromLatin1(pair.what)});
    std::optional<int16_t> lowest, highest;
    for (const ControlKey& key : layout.controlKeys) {
        if (key.action != A::Octave) continue;
        if (key.octaveIndex == 0) lowest = key.keyCode;
        if (key.octaveIndex == 8) highest = key.keyCode;
    }
    if (lowest && highest)
        content.controls.push_back({name(*lowest) + QStringLiteral(" \u2013 ") + name(*highest),
                                    QStringLiteral("octave 1 to 9")});
    content.controls.push_back({name(vk::kSpace), QStringLiteral("mode I / mode II")});
    content.controls.push_back({name(vk::kEscape), QStringLiteral("panic: every note stops")});
    content.controls.push_back({name(vk::kLeftShift), QStringLiteral("sustain pedal, held")});

    const auto expressionKeys = ExpressionKeys();
    auto codeOf = [&](ExpressionControl c) {
        return expressionKeys[static_cast<size_t>(c)].keyCode;
    };
    for (const ExpressionPair& pair : kExpressionPairs) {
        const std::optional<int16_t> second =
            pair.second ? std::optional(codeOf(*pair.second)) : std::nullopt;
        content.controls.push_back(
            {Pair(name, codeOf(pair.first), second), QString::fromLatin1(pair.what)});
    }
    content.footer =
        QStringLiteral("Mouse wheel over the keys: pitch bend    Ctrl + wheel: modulation");
    return content;
}

}  // namespace vornic
