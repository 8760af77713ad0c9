/*
 * Writes the split and layer settings into the shared player state and carries changes on to the
 * output, the views and the screen reader. Setters check the value first, then store it; where the
 * output has to know of it they call Changed, and only after that send the part's sound, if that
 * part is on. The lower part and the layer share their channel and sound code, with a flag to tell
 * them apart. Restore only fills the state, so AfterFirstActivation has to follow before the
 * output knows of the parts.
 */
#include "player/choices/HandsChoice.h"

#include <algorithm>

#include "platform/forms/Accessible.h"
#include "platform/forms/Menu.h"
#include "player/engine/Hands.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/Expression.h"
#include "player/handlers/Keyboard.h"
#include "player/handlers/MouseKeys.h"
#include "player/resources/MnuDescription.h"
#include "player/resources/NoteNames.h"
#include "player/window/Mnu.h"
#include "player/window/ValueFlash.h"

namespace vornic {

namespace {

// The shares the menu offers, in percent. SetLayerVelocity takes values between them too; with 60,
// for example, ShowChoices finds no matching name and leaves every item unchecked.
constexpr int kLayerVelocities[] = {25, 50, 75, 100, 125, 150};

// The row is not checked here: SetLowerChord checks it before calling, and the menu counts only
// through the table's rows.
QString NameOfChord(int type) {
    const std::string_view name = ChordIntervals[static_cast<size_t>(type)].name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The sign is always written except for 0, with a true minus sign: 2 gives "+2", and -2 gives
// U+2212 followed by 2.
QString Octaves(int octaves) {
    if (octaves == 0) return QStringLiteral("0");
    return (octaves > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
           QString::number(std::abs(octaves));
}

}  // namespace

void HandsChoice::Connect(Mnu& mnu) {
    forms::Menu* hands = mnu.handsMenu;
    connect(hands->Item(QStringLiteral("splitItem")), &forms::MenuItem::Click, this,
            [this] { ToggleSplit(); });
    connect(hands->Item(QStringLiteral("splitPointItem")), &forms::MenuItem::Click, this,
            [this] { AskSplitPoint(); });
    connect(hands->Item(QStringLiteral("lowerSoundItem")), &forms::MenuItem::Click, this, [this] {
        // The window gets functions instead of values, so it can ask for the part's present sound
        // and channel after either has changed. The channel handed over counts from 0.
        p_.sounds.Open({QStringLiteral("Lower part's sounds"),
                        [this] { return LowerSound(p_.state); },
                        [this] { return static_cast<uint8_t>(p_.state.Hands.lower.channel); },
                        [this](Sound sound) { SetLowerSound(sound); },
                        [this](uint16_t bank) {
                            // A new bank keeps the part's program, and goes the same way as a
                            // chosen sound.
                            SetLowerSound({bank, p_.state.Hands.lower.program});
                        }});
    });
    connect(hands->Item(QStringLiteral("layerItem")), &forms::MenuItem::Click, this,
            [this] { ToggleLayer(); });
    connect(hands->Item(QStringLiteral("layerSoundItem")), &forms::MenuItem::Click, this, [this] {
        p_.sounds.Open({QStringLiteral("Layer's sounds"), [this] { return LayerSound(p_.state); },
                        [this] { return static_cast<uint8_t>(p_.state.Hands.layered.channel); },
                        [this](Sound sound) { SetLayerSound(sound); },
                        [this](uint16_t bank) {
                            SetLayerSound({bank, p_.state.Hands.layered.program});
                        }});
    });
    const auto channel = [](int c) { return QString::number(c); };
    FillNumbers(hands->Submenu(QStringLiteral("lowerChannelMenu")), "lowerChannel", 1,
                resources::kMidiChannels, channel, [this](int c) { SetLowerChannel(c); });
    FillNumbers(hands->Submenu(QStringLiteral("layerChannelMenu")), "layerChannel", 1,
                resources::kMidiChannels, channel, [this](int c) { SetLayerChannel(c); });
    FillNumbers(hands->Submenu(QStringLiteral("lowerOctaveMenu")), "lowerOctave",
                kLowestPartOctaves, kHighestPartOctaves, Octaves,
                [this](int o) { SetLowerOctaves(o); });
    FillNumbers(hands->Submenu(QStringLiteral("lowerChordMenu")), "lowerChord", 0,
                static_cast<int>(ChordIntervals.size()) - 1, NameOfChord,
                [this](int t) { SetLowerChord(t); });
    forms::Menu* velocity = hands->Submenu(QStringLiteral("layerVelocityMenu"));
    for (int percent : kLayerVelocities)
        connect(velocity->AddItem(QStringLiteral("layerVelocity%1").arg(percent),
                                  QStringLiteral("%1%").arg(percent)),
                &forms::MenuItem::Click, this, [this, percent] { SetLayerVelocity(percent); });
}

// Each item is named by the prefix and its number, such as "lowerOctave-1". ShowChoices builds the
// same names to find the item to check, so the two must stay alike. The lambda copies choose,
// because the reference is no longer good when the click comes.
void HandsChoice::FillNumbers(forms::Menu* menu, const char* prefix, int low, int high,
                              const std::function<QString(int)>& caption,
                              const std::function<void(int)>& choose) {
    for (int n = low; n <= high; ++n)
        connect(menu->AddItem(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n), caption(n)),
                &forms::MenuItem::Click, this, [choose, n] { choose(n); });
}

void HandsChoice::ShowChoices(Mnu& mnu) {
    const TwoHands& h = p_.state.Hands;
    forms::Menu* hands = mnu.handsMenu;
    hands->Item(QStringLiteral("splitItem"))->SetChecked(h.split);
    hands->Item(QStringLiteral("layerItem"))->SetChecked(h.layer);
    // Checks the one item with this name and unchecks the others in its menu.
    auto check = [](forms::Menu* menu, const QString& name) {
        for (forms::MenuItem* item : menu->Items()) item->SetChecked(item->Name() == name);
    };
    // The state counts channels from 0 and the menu from 1: a stored 1 checks "lowerChannel2".
    check(hands->Submenu(QStringLiteral("lowerChannelMenu")),
          QStringLiteral("lowerChannel%1").arg(h.lower.channel + 1));
    check(hands->Submenu(QStringLiteral("layerChannelMenu")),
          QStringLiteral("layerChannel%1").arg(h.layered.channel + 1));
    check(hands->Submenu(QStringLiteral("lowerOctaveMenu")),
          QStringLiteral("lowerOctave%1").arg(h.lower.octaves));
    check(hands->Submenu(QStringLiteral("lowerChordMenu")),
          QStringLiteral("lowerChord%1").arg(h.lower.chordType));
    check(hands->Submenu(QStringLiteral("layerVelocityMenu")),
          QStringLiteral("layerVelocity%1").arg(h.layered.velocityPercent));
    // The point, named by the note its key plays now.
    hands->Item(QStringLiteral("splitPointItem"))
        ->SetCaption(QStringLiteral("Set Split &Point... (%1)")
                         .arg(resources::NoteName(BaseNote(p_.state, h.splitKey),
                                                  resources::SpellingOfLocale())));
}

void HandsChoice::Say(const QString& title, const QString& value) {
    // There may be no flash to show it on; the announcement is made either way.
    if (ValueFlash* flash = p_.expression.Flash()) flash->Flash(title, value);
    forms::Announce(title + QLatin1Char(' ') + value);
}

void HandsChoice::SetSplit(bool on) {
    // Without a change nothing is sent or said again.
    if (on == p_.state.Hands.split) return;
    p_.state.Hands.split = on;
    Changed();
    if (on) SendSound(true);
    Say(QStringLiteral("Split keyboard"), on ? QStringLiteral("on") : QStringLiteral("off"));
}

void HandsChoice::SetSplitKey(int index) {
    // The upper part starts at 1 or above, so that at least key 0 is left below the split.
    index = std::clamp(index, 1, 127);
    p_.state.Hands.splitKey = static_cast<int16_t>(index);
    // Moving the point of a split already on leaves the lower part's sound as it is; only a part
    // that starts now needs it sent.
    const bool was = p_.state.Hands.split;
    p_.state.Hands.split = true;
    Changed();
    if (!was) SendSound(true);
    Say(QStringLiteral("Split at"),
        resources::NoteName(BaseNote(p_.state, index), resources::SpellingOfLocale()));
}

void HandsChoice::AskSplitPoint() {
    asking_ = true;
    // Whichever comes first, a computer key or a click on a key, sets it; both stop asking.
    p_.keyboard.Capture([this](int16_t keyCode, int16_t) {
        const KeyMapEntry* entry = p_.keyboard.MapInUse().Find(keyCode);
        const bool key = entry && entry->action.kind == KeyAction::Kind::Key;
        // -1 stands for a key that plays no on-screen key. Key 0 is turned down below as well,
        // since it would leave the lower part no on-screen key.
        const int index = key ? entry->action.index : -1;
        EndAsking();
        if (key && index >= 1)
            SetSplitKey(index);
        else
            Say(QStringLiteral("Split point"), QStringLiteral("unchanged"));
    });
    p_.mouseKeys.Capture([this](int index) {
        EndAsking();
        SetSplitKey(index);
    });
    Say(QStringLiteral("Split point:"), QStringLiteral("press the first key of the upper part"));
}

// The flag falls at once, so AskingSplitPoint is already false while both captures stay in place
// until the event loop runs the queued call.
void HandsChoice::EndAsking() {
    asking_ = false;
    // Put off until the capture has returned: it is running now.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // AskSplitPoint may have been called again in the meantime; its new captures must not
            // be taken away.
            if (asking_) return;
            p_.keyboard.Capture(nullptr);
            p_.mouseKeys.Capture(nullptr);
        },
        Qt::QueuedConnection);
}

// The channel and the sound of the lower part or of the layer.
struct HandsChoice::PartOf {
    // The references lead into the player state, so writing through them changes it directly, even
    // where the PartOf itself is const. The flag `on` is a copy, read when Part was called.
    uint8_t& channel;
    uint16_t& bank;
    uint8_t& program;
    bool on;
};

HandsChoice::PartOf HandsChoice::Part(bool lower) {
    TwoHands& h = p_.state.Hands;
    if (lower) return {h.lower.channel, h.lower.bank, h.lower.program, h.split};
    return {h.layered.channel, h.layered.bank, h.layered.program, h.layer};
}

void HandsChoice::SetChannelOf(bool lower, int channel) {
    // A channel out of range is ignored, not moved to the nearest one.
    if (channel < 1 || channel > resources::kMidiChannels) return;
    const PartOf part = Part(lower);
    // Stored from 0: channel 3 is kept as 2.
    part.channel = static_cast<uint8_t>(channel - 1);
    Changed();
    if (part.on) SendSound(lower);
    Say(lower ? QStringLiteral("Lower part on channel") : QStringLiteral("Layer on channel"),
        QString::number(channel));
}

void HandsChoice::SetSoundOf(bool lower, Sound sound) {
    const PartOf part = Part(lower);
    // The two limits work differently: a bank too high becomes the highest one, while a program
    // loses its upper bit, so 130 becomes 2.
    part.bank = std::min<uint16_t>(sound.bank, kHighestBank);
    part.program = sound.program & 0x7F;
    if (part.on) SendSound(lower);
    // Channels and switches stay as they were, so the views are told directly and
    // TellOutputOfParts is not called.
    if (onChanged) onChanged();
}

void HandsChoice::SetLowerOctaves(int octaves) {
    p_.state.Hands.lower.octaves =
        static_cast<int8_t>(std::clamp(octaves, kLowestPartOctaves, kHighestPartOctaves));
    Changed();
    // Says the value as stored: asked for 5 octaves, it says +3.
    Say(QStringLiteral("Lower part octave"), Octaves(p_.state.Hands.lower.octaves));
}

void HandsChoice::SetLowerChord(int type) {
    // NameOfChord indexes the table with this number, so a row outside it must stop here.
    if (type < 0 || type >= static_cast<int>(ChordIntervals.size())) return;
    p_.state.Hands.lower.chordType = static_cast<int8_t>(type);
    Changed();
    Say(QStringLiteral("Lower part chord"), NameOfChord(type));
}

void HandsChoice::SetLayer(bool on) {
    if (on == p_.state.Hands.layer) return;
    p_.state.Hands.layer = on;
    Changed();
    if (on) SendSound(false);
    Say(QStringLiteral("Layer"), on ? QStringLiteral("on") : QStringLiteral("off"));
}

void HandsChoice::SetLayerVelocity(int percent) {
    // Both limits fit in the byte; a share of 5 is kept as 10.
    p_.state.Hands.layered.velocityPercent =
        static_cast<uint8_t>(std::clamp(percent, kLowestLayerVelocity, kHighestLayerVelocity));
    Changed();
    Say(QStringLiteral("Layer velocity"),
        QStringLiteral("%1 percent").arg(p_.state.Hands.layered.velocityPercent));
}

// The output learns of the parts before onChanged runs, so whatever a listener sends already meets
// the new parts.
void HandsChoice::Changed() {
    TellOutputOfParts(p_.out, p_.state);
    if (onChanged) onChanged();
}

void HandsChoice::SendSound(bool lower) {
    const TwoHands& h = p_.state.Hands;
    // Both sides are cut to four bits so that the comparison below is between plain channel
    // numbers, 0 to 15.
    const uint8_t channel = (lower ? h.lower.channel : h.layered.channel) & 0x0F;
    // On the upper part's own channel a part has no sound of its own.
    if (channel == (p_.state.Channel & 0x0F)) return;
    const Sound sound = lower ? LowerSound(p_.state) : LayerSound(p_.state);
    for (uint32_t word : SoundMessages(sound, true)) p_.out.SendTo(channel, word);
    // Reached only when a sound really went out; the early return above skips it too.
    if (onSoundSent) onSoundSent();
}

// Does not call onSoundSent itself; AfterFirstActivation does so after calling this.
void HandsChoice::SendSounds() {
    SendPartSounds(p_.out, p_.state);
}

void HandsChoice::Restore() {
    // With nothing kept, the state keeps the hands it started with.
    if (const auto& hands = p_.kept.Sounds().hands) p_.state.Hands = *hands;
}

void HandsChoice::AfterFirstActivation() {
    // The parts' sounds follow the window's own instrument, which stays the first message.
    Changed();
    // With both parts off there is no part sound to send and nobody to tell of one.
    if (p_.state.Hands.split || p_.state.Hands.layer) {
        SendSounds();
        if (onSoundSent) onSoundSent();
    }
}

void HandsChoice::Save() {
    SoundOptions options;
    // The hands are handed over whole, so the channel and sound of a part that is off are
    // included.
    options.hands = p_.state.Hands;
    p_.kept.SetSounds(options);
}

}  // namespace vornic
