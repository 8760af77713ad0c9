/*
 * Carries PlayingOptions to and from separate registry values, one for each choice. Choices with
 * names are stored as words from the engine's tables, so the store does not depend on the numbers
 * behind them; the rest are stored as decimal texts. Read starts from the defaults, replaces what
 * it can use and then brings the numbers into range. Write uses the same tables and value names,
 * so what it stores is what Read recognises.
 */
#include "player/settings/PlayingStore.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "player/settings/RG.h"

namespace vornic {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// A row of a table of choices by its word.
template <class Value, size_t N>
std::optional<Value> ByWord(const std::array<Named<Value>, N>& names, std::string_view word) {
    for (const Named<Value>& n : names)
        if (SameIgnoringCase(n.word, word)) return n.value;
    return std::nullopt;
}

// The reverse of ByWord. A value without a row falls back to the word of the first row, so a word
// is written in any case.
template <class Value, size_t N>
std::string_view WordOf(const std::array<Named<Value>, N>& names, Value value) {
    for (const Named<Value>& n : names)
        if (n.value == value) return n.word;
    return names[0].word;
}

}  // namespace

PlayingOptions PlayingStore::Read() const {
    auto text = [this](std::string_view name) -> std::optional<std::string> {
        const Variant v = ReadRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name);
        if (v.IsEmpty()) return std::nullopt;
        const auto t = v.ToText();
        return t ? std::optional<std::string>(t.value) : std::nullopt;
    };
    // Leaves `into` untouched when the value is missing or does not convert, which is how the
    // defaults survive.
    auto number = [this](std::string_view name, int& into) {
        const Variant v = ReadRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name);
        if (v.IsEmpty()) return;
        if (const auto n = v.ToInt32()) into = n.value;
    };
    // Seeds the number with the present setting, so a missing value changes nothing; any stored
    // number but 0 means on.
    auto flag = [&number](std::string_view name, bool& into) {
        int n = into ? 1 : 0;
        number(name, n);
        into = n != 0;
    };

    PlayingOptions o;
    if (const auto word = text(kStrumValue))
        o.strum = ByWord(kStrumStyles, *word).value_or(o.strum);
    number(kStrumSpreadValue, o.strumSpread);
    // Limits a stored number to the allowed spread: "1" becomes 5.
    o.strumSpread = std::clamp(o.strumSpread, kMinStrumSpread, kMaxStrumSpread);

    ArpSettings& a = o.arp;
    flag(kArpValue, a.on);
    if (const auto word = text(kPatternValue))
        a.pattern = ByWord(kArpPatterns, *word).value_or(a.pattern);
    // A rate is kept as its place in kArpRates, not as a value of its own: "1/8t" matches the
    // third row and gives 2. An unknown word matches no row and leaves the default.
    if (const auto word = text(kRateValue))
        for (size_t i = 0; i < kArpRates.size(); ++i)
            if (SameIgnoringCase(kArpRates[i].word, *word)) a.rate = static_cast<int>(i);
    number(kOctavesValue, a.octaves);
    number(kGateValue, a.gate);
    number(kSwingValue, a.swing);
    flag(kLatchValue, a.latch);
    number(kTempoValue, a.tempo);
    if (const auto word = text(kFollowValue))
        a.follow = ByWord(kArpFollows, *word).value_or(a.follow);
    // Must follow the last arpeggiator field, since the numbers above are taken over as they were
    // stored.
    a = a.Bounded();

    if (const auto word = text(kKeyValue)) {
        std::string upper = *word;
        // Only the first letter is raised, which is enough for names such as "f#", looked up as
        // "F#".
        if (!upper.empty()) upper[0] = static_cast<char>(std::toupper(upper[0]));
        o.key.key = KeyOfName(upper).value_or(o.key.key);
    }
    if (const auto word = text(kScaleValue))
        for (size_t i = 0; i < kScales.size(); ++i)
            if (SameIgnoringCase(kScales[i].word, *word)) o.key.scale = static_cast<int>(i);
    return o;
}

void PlayingStore::Write(const PlayingOptions& o) {
    const auto write = [this](std::string_view name, std::string_view text) {
        WriteRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name, text);
    };
    const auto number = [&write](std::string_view name, int n) { write(name, std::to_string(n)); };
    // Bounds a copy before the first write, so the caller's options stay as they are and the rate
    // used as an index below is the bounded one. The strum's spread is written as given and
    // limited by Read.
    const ArpSettings a = o.arp.Bounded();
    write(kStrumValue, WordOf(kStrumStyles, o.strum));
    number(kStrumSpreadValue, o.strumSpread);
    number(kArpValue, a.on ? 1 : 0);
    write(kPatternValue, WordOf(kArpPatterns, a.pattern));
    write(kRateValue, kArpRates[a.rate].word);
    number(kOctavesValue, a.octaves);
    number(kGateValue, a.gate);
    number(kSwingValue, a.swing);
    number(kLatchValue, a.latch ? 1 : 0);
    number(kTempoValue, a.tempo);
    write(kFollowValue, WordOf(kArpFollows, a.follow));
    write(kKeyValue, KeyWord(o.key.key));
    // Without a scale the first row's word is stored, so a scale chosen earlier does not stay
    // behind.
    write(kScaleValue, kScales[o.key.HasScale() ? o.key.scale : 0].word);
}

}  // namespace vornic
