/*
 * Changes how played keys sound (strum, arpeggiator, key and scale) and reports each change to the
 * user. A setter first stores its value, in the shared PlayerState for strum and scale or through
 * TimedPlayer for the arpeggiator, and then passes a title and a text to Show. The text is built
 * from the stored state, so storing has to come before showing. Scale changes also refresh the
 * scale keys and call onScaleChanged in between. Restore stores everything at once without the
 * flash or the announcement.
 */
#include "player/handlers/PlayingStyle.h"

#include <algorithm>

#include "platform/forms/Accessible.h"
#include "player/handlers/ScaleKeys.h"
#include "player/window/PL.h"
#include "player/window/ValueFlash.h"

namespace vornic {

namespace {

// Looks a value up in its table of names, row by row; the array's length is deduced, so tables of
// different sizes share this code.
template <class Value, size_t N>
QString NameOf(const std::array<Named<Value>, N>& names, Value value) {
    for (const Named<Value>& n : names)
        if (n.value == value) return QString::fromUtf8(n.name.data(), qsizetype(n.name.size()));
    // A value without a row gives an empty text.
    return {};
}

// The length is passed along because a string_view need not end in a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString OnOff(bool on) {
    return on ? QStringLiteral("On") : QStringLiteral("Off");
}

QString Bpm(int tempo) {
    return QStringLiteral("%1 BPM").arg(tempo);
}

}  // namespace

void PlayingStyle::Show(const QString& title, const QString& value) {
    // The flash can be absent; the announcement and the state display below still happen then.
    if (ValueFlash* flash = p_.expression.Flash()) flash->Flash(title, value);
    forms::Announce(&p_.pl, title + QLatin1Char(' ') + value);
    p_.expression.ShowState();
}

QString PlayingStyle::StrumText() const {
    if (p_.state.Strum == StrumStyle::Off) return QStringLiteral("Off");
    return NameOf(kStrumStyles, p_.state.Strum) +
           QStringLiteral(", %1 ms").arg(p_.state.StrumSpread);
}

void PlayingStyle::SetStrum(StrumStyle style) {
    p_.state.Strum = style;
    // An alternating strum begins with a down stroke.
    p_.state.StrumUpNext = false;
    Show(QStringLiteral("Strum"), StrumText());
}

// With the strum off the new spread is still stored, but the text shown is "Off". A value outside
// the limits is moved to the nearest one.
void PlayingStyle::SetStrumSpread(int ms) {
    p_.state.StrumSpread = std::clamp(ms, kMinStrumSpread, kMaxStrumSpread);
    Show(QStringLiteral("Strum"), StrumText());
}

// Works on a copy of the settings, so one field changes and the others go back as they were.
void PlayingStyle::ChangeArp(const std::function<void(ArpSettings&)>& change, const QString& title,
                             const std::function<QString(const ArpSettings&)>& text) {
    ArpSettings s = p_.timed.Arp();
    change(s);
    p_.timed.SetArp(s);
    // Read again after SetArp, so the text tells what the player holds now, not what was asked
    // for.
    Show(title, text(p_.timed.Arp()));
}

void PlayingStyle::SetArpeggiator(bool on) {
    ChangeArp([on](ArpSettings& s) { s.on = on; }, QStringLiteral("Arpeggiator"),
              [](const ArpSettings& s) { return OnOff(s.on); });
}

void PlayingStyle::SetArpPattern(ArpPattern pattern) {
    ChangeArp([pattern](ArpSettings& s) { s.pattern = pattern; }, QStringLiteral("Pattern"),
              [](const ArpSettings& s) { return NameOf(kArpPatterns, s.pattern); });
}

void PlayingStyle::SetArpRate(int rate) {
    ChangeArp([rate](ArpSettings& s) { s.rate = rate; }, QStringLiteral("Rate"),
              [](const ArpSettings& s) { return Text(kArpRates[s.rate].name); });
}

void PlayingStyle::SetArpOctaves(int octaves) {
    ChangeArp([octaves](ArpSettings& s) { s.octaves = octaves; }, QStringLiteral("Octaves"),
              [](const ArpSettings& s) { return QString::number(s.octaves); });
}

void PlayingStyle::SetArpGate(int percent) {
    ChangeArp([percent](ArpSettings& s) { s.gate = percent; }, QStringLiteral("Gate"),
              [](const ArpSettings& s) { return QStringLiteral("%1 %").arg(s.gate); });
}

void PlayingStyle::SetArpSwing(int percent) {
    ChangeArp([percent](ArpSettings& s) { s.swing = percent; }, QStringLiteral("Swing"),
              [](const ArpSettings& s) { return QStringLiteral("%1 %").arg(s.swing); });
}

void PlayingStyle::SetArpLatch(bool latched) {
    ChangeArp([latched](ArpSettings& s) { s.latch = latched; }, QStringLiteral("Latch"),
              [](const ArpSettings& s) { return OnOff(s.latch); });
}

void PlayingStyle::SetTempo(int bpm) {
    ChangeArp([bpm](ArpSettings& s) { s.tempo = bpm; }, QStringLiteral("Tempo"),
              [](const ArpSettings& s) { return Bpm(s.tempo); });
}

void PlayingStyle::SetArpFollow(ArpFollow follow) {
    ChangeArp([follow](ArpSettings& s) { s.follow = follow; }, QStringLiteral("Follow"),
              [](const ArpSettings& s) { return NameOf(kArpFollows, s.follow); });
}

void PlayingStyle::ToggleArpeggiator() {
    SetArpeggiator(!p_.timed.ArpOn());
}

void PlayingStyle::ToggleArpLatch() {
    SetArpLatch(!p_.timed.Arp().latch);
}

// The taps are collected in taps_ across calls. Until they yield a tempo, only the prompt is shown
// and the tempo stays.
void PlayingStyle::TapTempo() {
    if (const std::optional<int> tempo = taps_.Tap(p_.clock.Now()))
        SetTempo(*tempo);
    else
        Show(QStringLiteral("Tap tempo"), QStringLiteral("Tap again"));
}

// An arpeggiator that is on at 120 gives "ARP 120"; one that is off gives an empty text.
QString PlayingStyle::ArpBadge() const {
    const ArpSettings s = p_.timed.Arp();
    if (!s.on) return {};
    return QStringLiteral("ARP %1").arg(s.tempo);
}

QString PlayingStyle::ScaleText() const {
    const MusicalKey& k = p_.state.KeyAndScale;
    if (!k.HasScale()) return QStringLiteral("Off");
    return Text(KeyWord(k.key)) + QLatin1Char(' ') + Text(kScales[k.scale].name);
}

// Keys outside 0 to 11 are clamped, so 14 becomes 11. Without a scale the key is kept for later,
// though the text shown is "Off".
void PlayingStyle::SetKey(int key) {
    p_.state.KeyAndScale.key = std::clamp(key, 0, 11);
    p_.scaleKeys.Refresh();
    if (onScaleChanged) onScaleChanged();
    Show(QStringLiteral("Scale"), ScaleText());
}

void PlayingStyle::SetScale(int scale) {
    p_.state.KeyAndScale.scale = std::clamp(scale, 0, static_cast<int>(kScales.size()) - 1);
    // The new scale must be in the state before the refresh and the callback, as both follow a
    // change already made.
    p_.scaleKeys.Refresh();
    if (onScaleChanged) onScaleChanged();
    Show(QStringLiteral("Scale"), ScaleText());
}

void PlayingStyle::Restore(StrumStyle style, int spread, const ArpSettings& arp,
                           const MusicalKey& key) {
    p_.state.Strum = style;
    p_.state.StrumSpread = std::clamp(spread, kMinStrumSpread, kMaxStrumSpread);
    // As in SetStrum, an alternating strum starts with a down stroke.
    p_.state.StrumUpNext = false;
    p_.timed.SetArp(arp);
    p_.state.KeyAndScale = key;
    p_.scaleKeys.Refresh();
    if (onScaleChanged) onScaleChanged();
    p_.expression.ShowState();
}

}  // namespace vornic
