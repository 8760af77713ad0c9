/*
 * Translates key maps between their text form and a list of entries, one key with one action each.
 * Reading cuts the text into lines, drops comments and hands the words after the key name to
 * ReadAction; a line with a fault is reported by number and skipped while the rest still counts.
 * Writing reads the original text again and replaces only what differs from the map, so comments
 * and spacing of untouched lines survive. Both directions take the control words and their number
 * ranges from kControlNames, which keeps what ActionText writes readable by ReadAction.
 */
#include "player/keymaps/KeyMap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "platform/keypositions/KeyPositions.h"

namespace vornic {

namespace {

using A = ControlAction;

// Octave buttons are written from 1 but stored from 0: "octave 1" becomes argument 0, and "octave
// 9" argument 8.
constexpr ControlNumbers kOctaveButton{1, 1, 9, 0, 0, 1, "an octave button, 1 to 9"};
constexpr ControlNumbers kControllerNumber{1, 0, 127, 0, 0, 0, "a controller number, 0 to 127"};
constexpr ControlNumbers kControllerAndValue{
    2, 0, 127, 0, 127, 0, "a controller number and its value, each 0 to 127"};
constexpr ControlNumbers kProgramNumber{1, 0, 127, 0, 0, 0, "a program number, 0 to 127"};
// The largest bound in these tables; it must stay within int16_t, to which ReadAction casts the
// number after checking it.
constexpr ControlNumbers kBankNumber{1, 0, 16383, 0, 0, 0, "a bank number, 0 to 16383"};

// clang-format off
constexpr ControlName kControlNames[] = {
    {A::PreviousInstrument, "previous-instrument", "Previous instrument"},
    {A::NextInstrument,     "next-instrument",     "Next instrument"},
    {A::PreviousChord,      "previous-chord",      "Previous chord type"},
    {A::NextChord,          "next-chord",          "Next chord type"},
    {A::PitchUp,            "transpose-up",        "Transpose up"},
    {A::PitchDown,          "transpose-down",      "Transpose down"},
    {A::Octave,             "octave",              "Octave",                kOctaveButton},
    {A::SwitchLayout,       "switch-mode",         "Switch mode I / II"},
    {A::ModeI,              "mode-i",              "Mode I"},
    {A::ModeII,             "mode-ii",             "Mode II"},
    {A::Panic,              "panic",               "Panic"},
    {A::SustainPedal,       "pedal",               "Sustain pedal"},
    {A::BendUp,             "bend-up",             "Pitch bend up"},
    {A::BendDown,           "bend-down",           "Pitch bend down"},
    {A::ModulationUp,       "modulation-up",       "Modulation up"},
    {A::ModulationDown,     "modulation-down",     "Modulation down"},
    {A::VelocityDown,       "velocity-down",       "Velocity down"},
    {A::VelocityUp,         "velocity-up",         "Velocity up"},
    {A::PedalLatch,         "pedal-latch",         "Sustain pedal latch"},
    {A::Help,               "help",                "Key sheet"},
    {A::Arpeggiator,        "arp",                 "Arpeggiator on / off"},
    {A::ArpLatch,           "arp-latch",           "Arpeggiator latch"},
    {A::TapTempo,           "tap-tempo",           "Tap tempo"},
    {A::SostenutoPedal,     "sostenuto",           "Sostenuto pedal"},
    {A::SoftPedal,          "soft",                "Soft pedal"},
    {A::Controller,         "cc",                  "Controller",            kControllerAndValue},
    {A::ControllerToggle,   "cc-toggle",           "Controller on / off",   kControllerNumber},
    {A::Program,            "program",             "Program",               kProgramNumber},
    {A::Bank,               "bank",                "Bank",                  kBankNumber},
};
// clang-format on

constexpr size_t kMostChordNotes = 10;
// Bounds the notes and also the key index of a "key" action.
constexpr int kHighestNote = 127;

bool SameWord(std::string_view a, std::string_view b) {
    // The characters go in as unsigned char because tolower is undefined for negative values,
    // which bytes above 0x7F can be where char is signed.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool IsBlank(char c) {
    // The carriage return counts as a blank, so the end of a CR LF line is trimmed off with the
    // rest. A newline never gets here from a file, as Lines cuts there.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Where the line's comment begins: a # at the start of the line or after a blank (the # of a
// note name such as C#4 begins none); npos without one.
size_t CommentAt(std::string_view line) {
    // In "A note C#4 # low" the first # follows a C and is passed over; the second follows a blank
    // and starts the comment.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) return i;
    return std::string_view::npos;
}

std::string_view WithoutComment(std::string_view line) {
    // Without a comment the count is npos, and substr then gives the whole line.
    return line.substr(0, CommentAt(line));
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Words(std::string_view text) {
    // The words are views into the caller's text, not copies, so that text must outlive them.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    // Empty lines are kept, so that position i is line i + 1 of the file. A newline at the very
    // end adds no further line: "a\nb\n" gives "a" and "b". Carriage returns stay on their lines,
    // which WriteKeyMap relies on.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<long long> WholeNumber(std::string_view word) {
    long long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be the number: "12x" stops early and is refused, as are an empty word,
    // a leading plus and a value too large for long long.
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::string Quoted(std::string_view word) {
    return "\"" + Printable(word) + "\"";
}

// A name from a file as the menu shows it: printable, tabs as blanks, and no longer than a menu
// can show.
std::string ShownName(std::string_view name) {
    // Made printable before it is measured, so a control byte counts as the four characters of its
    // escape.
    std::string shown = Printable(name, true);
    // Counted in characters, not bytes: a byte that continues a UTF-8 character starts none.
    size_t characters = 0, cut = std::string::npos;
    // cut remembers where the last character that fits begins. Only when one more character turns
    // up is that one given up for the ellipsis, so a name of exactly the limit stays whole. With a
    // limit of 5, "abcde" is kept and "abcdef" becomes "abcd" and the ellipsis.
    for (size_t i = 0; i < shown.size(); ++i) {
        if ((static_cast<unsigned char>(shown[i]) & 0xC0) == 0x80) continue;
        if (characters == kLongestMapName - 1) cut = i;
        if (++characters > kLongestMapName) {
            shown.resize(cut);
            return shown + "\u2026";
        }
    }
    return shown;
}

// One note of a "note" or "chord" action, or why it is none.
struct NoteOrFault {
    std::optional<uint8_t> note;
    std::string fault;
};

NoteOrFault ReadNote(std::string_view word) {
    // NoteOfName answers nothing for a word that is no note, but -1 or 128 for a note out of
    // range, which lets the two faults be told apart. The range is checked before the cast to
    // uint8_t, which would wrap.
    const std::optional<int> note = NoteOfName(word);
    if (!note) return {std::nullopt, Quoted(word) + " is not a note (0-127, or a name such as C4)"};
    if (*note < 0 || *note > kHighestNote)
        return {std::nullopt, "note " + Printable(word) + " is outside 0-127"};
    return {static_cast<uint8_t>(*note), {}};
}

// The action of a line's words after the key name, or why there is none.
struct ActionOrFault {
    std::optional<KeyAction> action;
    std::string fault;
};

// The words must not be empty, since the first is taken as the verb unchecked; ReadKeyMap reports
// a line with only a key name before it calls this.
ActionOrFault ReadAction(std::span<const std::string_view> words) {
    const std::string_view verb = words.front();
    const auto arguments = words.subspan(1);
    if (SameWord(verb, "key")) {
        if (arguments.size() != 1) return {std::nullopt, "\"key\" takes one on-screen key index"};
        const auto index = WholeNumber(arguments[0]);
        if (!index) return {std::nullopt, Quoted(arguments[0]) + " is not a key index"};
        if (*index < 0 || *index > kHighestNote)
            return {std::nullopt, "key index " + Printable(arguments[0]) + " is outside 0-127"};
        return {KeyAction::OnScreenKey(static_cast<int16_t>(*index)), {}};
    }
    if (SameWord(verb, "note") || SameWord(verb, "chord")) {
        const bool chord = SameWord(verb, "chord");
        // Each verb has its own count: a chord takes one to ten notes, a note exactly one.
        if (chord ? arguments.empty() || arguments.size() > kMostChordNotes : arguments.size() != 1)
            return {std::nullopt,
                    chord ? "\"chord\" takes one to ten notes" : "\"note\" takes one note"};
        KeyAction action;
        action.kind = chord ? KeyAction::Kind::Chord : KeyAction::Kind::Note;
        for (std::string_view word : arguments) {
            const NoteOrFault note = ReadNote(word);
            // One bad note refuses the whole chord, so no chord is played with notes left out.
            if (!note.note) return {std::nullopt, note.fault};
            action.notes.push_back(*note.note);
        }
        return {std::move(action), {}};
    }
    if (SameWord(verb, "nothing")) {
        if (!arguments.empty()) return {std::nullopt, "\"nothing\" takes nothing after it"};
        return {KeyAction::Nothing(), {}};
    }
    for (const ControlName& control : kControlNames) {
        if (!SameWord(verb, control.word)) continue;
        const std::string word(control.word);
        const ControlNumbers& n = control.numbers;
        if (n.count == 0) {
            if (!arguments.empty()) return {std::nullopt, Quoted(word) + " takes nothing after it"};
            return {KeyAction::Control(control.action), {}};
        }
        // One message serves a wrong count, a word that is no number and a number out of range,
        // since it states all that the control accepts.
        const auto fault =
            ActionOrFault{std::nullopt, Quoted(word) + " takes " + std::string(n.what)};
        if (arguments.size() != static_cast<size_t>(n.count)) return fault;
        // Bounded as written, before anything is taken off.
        const auto first = WholeNumber(arguments[0]);
        if (!first || *first < n.low || *first > n.high) return fault;
        long long second = 0;
        if (n.count == 2) {
            const auto v = WholeNumber(arguments[1]);
            if (!v || *v < n.secondLow || *v > n.secondHigh) return fault;
            second = *v;
        }
        // "octave 3" becomes argument 2 and value 0; "cc 64 127" becomes argument 64 and value
        // 127. The casts lose nothing, because both numbers were held to their ranges above.
        return {KeyAction::Control(control.action, static_cast<int16_t>(*first - n.writtenFrom),
                                   static_cast<int16_t>(second)),
                {}};
    }
    return {std::nullopt, "unknown action " + Quoted(verb) +
                              " (key, note, chord, nothing, or a control such as panic or "
                              "octave 1)"};
}

std::string EntryLine(const KeyMapEntry& entry) {
    std::string name(keyboard::NameOfKeyCode(entry.keyCode));
    // The action starts in column 6, or two blanks after a longer name: a name of one letter is
    // padded to 6, a name of five to 7. The reader needs at least one blank there to tell the two
    // words apart.
    name.resize(std::max<size_t>(name.size() + 2, 6), ' ');
    return name + ActionText(entry.action);
}

// The key a line gives something to, as the reader would take it; none for a name line, a blank
// or comment line, or an unknown key name.
std::optional<int16_t> KeyOfLine(std::string_view line) {
    // Takes the line apart with the same steps as ReadKeyMap, so that writer and reader agree on
    // whose line it is. The action is not looked at: a line with a faulty action still names its
    // key.
    const std::vector<std::string_view> words = Words(Trimmed(WithoutComment(line)));
    if (words.empty() || SameWord(words[0], "name")) return std::nullopt;
    return keyboard::KeyCodeOfName(words[0]);
}

// The line `line` (without its line end) with its action written anew as `action`: its
// indentation, its key name as written and the blanks after it stay, and so does its comment,
// where it was (or a blank after an action that reaches it).
std::string Rewritten(std::string_view line, const KeyAction& action) {
    const size_t commentAt = CommentAt(line);
    const std::string_view content = line.substr(0, commentAt);
    size_t i = 0;
    while (i < content.size() && IsBlank(content[i])) ++i;   // the indentation
    while (i < content.size() && !IsBlank(content[i])) ++i;  // the key's name
    while (i < content.size() && IsBlank(content[i])) ++i;   // the blanks before the action
    std::string out(content.substr(0, i));
    // Keeps name and action two words when the line has no blank between them to carry over.
    if (out.empty() || !IsBlank(out.back())) out += "  ";
    out += ActionText(action);
    if (commentAt == std::string_view::npos) return out;
    // Take "A  key 0  # low", whose comment is at column 10. With "note 7" the line is 9 long and
    // is padded to 10, so the comment stays put; with "note 60" it is already 10 long and gets one
    // blank. Without that blank the # would follow a digit and no longer start a comment.
    if (out.size() < commentAt)
        out.resize(commentAt, ' ');
    else
        out += ' ';
    out += line.substr(commentAt);
    return out;
}

}  // namespace

KeyAction KeyAction::OnScreenKey(int16_t index) {
    KeyAction action;
    action.kind = Kind::Key;
    action.index = index;
    return action;
}

KeyAction KeyAction::Nothing() {
    KeyAction action;
    action.kind = Kind::Nothing;
    return action;
}

KeyAction KeyAction::Control(ControlAction control, int16_t argument, int16_t value) {
    KeyAction action;
    action.kind = Kind::Control;
    action.control = control;
    action.argument = argument;
    action.value = value;
    return action;
}

const KeyMapEntry* KeyMap::Find(int16_t keyCode) const {
    // The first entry of a code wins. The pointer leads into entries, so it holds only until an
    // entry is added or erased.
    for (const KeyMapEntry& entry : entries)
        if (entry.keyCode == keyCode) return &entry;
    return nullptr;
}

std::optional<int16_t> KeyMap::KeyCodeOfIndex(int index) const {
    // Several keys may play the same index; the one that comes first in the map is given.
    for (const KeyMapEntry& entry : entries)
        if (entry.action.kind == KeyAction::Kind::Key && entry.action.index == index)
            return entry.keyCode;
    return std::nullopt;
}

void KeyMap::Set(int16_t keyCode, std::optional<KeyAction> action) {
    const auto it = std::ranges::find(entries, keyCode, &KeyMapEntry::keyCode);
    if (!action) {
        // No action means the key leaves the map, which differs from an entry of kind Nothing:
        // that one stays and is written out. Erasing a key that is not there does nothing.
        if (it != entries.end()) entries.erase(it);
    } else if (it != entries.end()) {
        it->action = std::move(*action);
    } else {
        // Lines read from a file count from 1, so 0 marks an entry that came from none.
        entries.push_back({keyCode, std::move(*action), 0});
    }
}

std::span<const ControlName> ControlNames() {
    return kControlNames;
}

const ControlName* ControlNameOf(ControlAction action) {
    for (const ControlName& control : kControlNames)
        if (control.action == action) return &control;
    return nullptr;
}

std::string ControlNumbersText(const ControlName& control, const KeyAction& action) {
    const ControlNumbers& n = control.numbers;
    std::string text;
    // Puts back what ReadAction took off: argument 0 of an octave is written as 1.
    if (n.count >= 1) text += " " + std::to_string(action.argument + n.writtenFrom);
    if (n.count >= 2) text += " " + std::to_string(action.value);
    return text;
}

std::optional<int> NoteOfName(std::string_view word) {
    if (word.empty()) return std::nullopt;
    // A plain number is tried first. It is clamped while still a long long, so "200" gives 128,
    // "-5" gives -1, and a huge number cannot wrap into the valid range when made an int.
    if (const auto number = WholeNumber(word))
        return static_cast<int>(std::clamp<long long>(*number, -1, kHighestNote + 1));
    // A letter, a sharp or flat or none, and the octave (C4 is middle C, MIDI note 60).
    constexpr std::array<int, 7> kPitchOfLetter = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const int letter = std::toupper(static_cast<unsigned char>(word[0]));
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int note = kPitchOfLetter[static_cast<size_t>(letter - 'A')];
    word.remove_prefix(1);
    // The letter is already gone, so a b here is a flat: "Bb3" is 11 - 1 + 48 = 58. Only the small
    // b counts, while the letter itself may be either case.
    if (!word.empty() && (word[0] == '#' || word[0] == 'b')) {
        // May leave the octave on either side, which the sum below puts right: Cb4 is -1 + 60 =
        // 59, and B#3 is 12 + 48 = 60.
        note += word[0] == '#' ? 1 : -1;
        word.remove_prefix(1);
    }
    const auto octave = WholeNumber(word);
    // The octave is required; a bare "C" is not a note.
    if (!octave) return std::nullopt;
    // Bounded before any arithmetic: an octave of 19 digits must not overflow.
    constexpr long long kLowestOctave = -2, kHighestOctave = 11;
    // Octave -2 is let through because B#-2 is 12 - 12 = 0, still a valid note; below it nothing
    // can reach 0.
    if (*octave < kLowestOctave) return -1;
    if (*octave > kHighestOctave) return kHighestNote + 1;
    // G9 is 7 + 120 = 127, the highest note; G#9 comes to 128, which callers see as out of range.
    return static_cast<int>(std::clamp<long long>(note + (*octave + 1) * 12, -1, kHighestNote + 1));
}

std::string Printable(std::string_view text, bool tabsAsBlanks) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t' && tabsAsBlanks) {
            // Control bytes become a visible escape, 0x1B for instance the text \x1B, one hex
            // digit from each half of the byte. A tab is escaped too unless the caller wants a
            // blank. Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is.
            out += ' ';
        } else if (byte < 0x20 || byte == 0x7F) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

KeyMapReading ReadKeyMap(std::string_view text) {
    KeyMapReading reading;
    // A byte-order mark is no part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Holds the line of each key accepted so far. A line is entered only after its action was
    // read, so a faulty line does not keep a later good one for the same key from counting.
    std::map<int16_t, int> lineOfKey;
    int nameLine = 0;
    const std::vector<std::string_view> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        auto fault = [&](std::string what) { reading.faults.push_back({line, std::move(what)}); };
        const std::string_view content = Trimmed(WithoutComment(lines[i]));
        const std::vector<std::string_view> words = Words(content);
        if (words.empty()) continue;
        // Tested before the key names, so a line starting with this word is always taken as the
        // map's name.
        if (SameWord(words[0], "name")) {
            // Cut from the line itself and not joined from the words, which keeps the blanks
            // inside the name as written.
            const std::string_view name = Trimmed(content.substr(words[0].size()));
            if (name.empty())
                fault("the name is empty");
            else if (nameLine)
                fault("the map is named twice (first on line " + std::to_string(nameLine) + ")");
            else {
                reading.map.name = ShownName(name);
                nameLine = line;
            }
            continue;
        }
        const std::optional<int16_t> keyCode = keyboard::KeyCodeOfName(words[0]);
        if (!keyCode) {
            fault("unknown key name " + Quoted(words[0]));
            continue;
        }
        if (words.size() == 1) {
            fault(Quoted(words[0]) + " is given nothing to play");
            continue;
        }
        ActionOrFault action = ReadAction(std::span(words).subspan(1));
        if (!action.action) {
            fault(std::move(action.fault));
            continue;
        }
        // The first good line of a key wins, so a key has at most one entry in a map read from
        // text.
        if (const auto first = lineOfKey.find(*keyCode); first != lineOfKey.end()) {
            fault(Printable(words[0]) + " is given twice (first on line " +
                  std::to_string(first->second) + "): this line is skipped");
            continue;
        }
        lineOfKey[*keyCode] = line;
        reading.map.entries.push_back({*keyCode, std::move(*action.action), line});
    }
    return reading;
}

// The words ReadAction would take to give the same action: a chord of 60 and 64 gives "chord 60
// 64". A control that is not in the table gives an empty text.
std::string ActionText(const KeyAction& action) {
    switch (action.kind) {
        case KeyAction::Kind::Key:
            return "key " + std::to_string(action.index);
        case KeyAction::Kind::Note:
        case KeyAction::Kind::Chord: {
            std::string text = action.kind == KeyAction::Kind::Note ? "note" : "chord";
            for (uint8_t note : action.notes) text += " " + std::to_string(note);
            return text;
        }
        case KeyAction::Kind::Control: {
            const ControlName* control = ControlNameOf(action.control);
            if (!control) return {};
            return std::string(control->word) + ControlNumbersText(*control, action);
        }
        case KeyAction::Kind::Nothing:
            return "nothing";
    }
    return {};
}

std::string WriteKeyMap(const KeyMap& map, std::string_view original) {
    // The original is read anew to learn which line holds which key. The pointers in lineEntries
    // lead into this reading, so it must stay alive and unchanged to the end.
    const KeyMapReading before = ReadKeyMap(original);
    // The lines of the original's keys, and the keys whose action changed or that are gone.
    std::map<int, const KeyMapEntry*> lineEntries;
    std::set<int16_t> changed;
    for (const KeyMapEntry& entry : before.map.entries) {
        lineEntries[entry.line] = &entry;
        const KeyMapEntry* now = map.Find(entry.keyCode);
        if (!now || now->action != entry.action) changed.insert(entry.keyCode);
    }
    const std::vector<std::string_view> lines = Lines(original);
    // The file's line ends: a file of CR LF lines gets CR LF lines.
    const bool crlf =
        std::ranges::any_of(lines, [](std::string_view l) { return l.ends_with('\r'); });
    // Used for lines added here; lines from the original keep their own ends, even in a file that
    // mixes both kinds.
    const std::string newline = crlf ? "\r\n" : "\n";
    const bool endsInNewline = original.empty() || original.back() == '\n';

    std::string text;
    // A map of a file without a name is named by its id: that is no new name.
    const bool renamed =
        !map.name.empty() && map.name != before.map.name &&
        !(before.map.name.empty() && (map.name == map.id || map.name == Printable(map.id, true)));
    bool named = false;
    // A first name goes to the top, as there is no line for it to replace.
    if (renamed && before.map.name.empty()) {
        text += "name  " + map.name + newline;
        named = true;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        std::string_view raw = lines[i];
        const bool cr = raw.ends_with('\r');
        const std::string_view body = cr ? raw.substr(0, raw.size() - 1) : raw;
        std::string out;
        if (const auto it = lineEntries.find(line); it != lineEntries.end()) {
            const KeyMapEntry* now = map.Find(it->second->keyCode);
            // The key has left the map, and its whole line goes with it, comment and line end
            // included.
            if (!now) continue;
            // An unchanged action leaves the line as it was written, so a note given as C4 is not
            // turned into 60.
            out = now->action == it->second->action ? std::string(body)
                                                    : Rewritten(body, now->action);
        } else if (const auto key = KeyOfLine(body); key && changed.contains(*key)) {
            // The reader had skipped such a line as a repeat. Left in place after the first line
            // was removed, it would take effect at the next reading and bring the key back.
            continue;  // another line of a key changed or gone: one line a key stays
        } else if (renamed && !named && !Words(Trimmed(WithoutComment(body))).empty() &&
                   SameWord(Words(Trimmed(WithoutComment(body)))[0], "name")) {
            out = "name  " + map.name;
            named = true;
        } else {
            out = body;
        }
        text += out;
        if (cr) text += '\r';
        // A last line that had no newline gets none, so writing an unchanged map gives the
        // original text back.
        if (i + 1 < lines.size() || endsInNewline) text += '\n';
    }
    if (renamed && !named) text = "name  " + map.name + newline + text;
    bool first = true;
    // Keys new to the map follow at the end, in the map's order.
    for (const KeyMapEntry& entry : map.entries) {
        if (before.map.Find(entry.keyCode)) continue;
        // Where the original ends without a newline, the first added entry would otherwise run on
        // from its last line.
        if (first && !text.empty() && text.back() != '\n') text += newline;
        first = false;
        text += EntryLine(entry) + newline;
    }
    return text;
}

// Expresses a mode's tables as an ordinary map: first the notes, then the controls, then the keys
// shared by both modes. Find takes the first entry of a code, so the four keys added last work
// only while neither layout uses their codes.
KeyMap BuiltInModeMap(bool modeII) {
    const KeyLayout& layout = modeII ? kModeII : kModeI;
    KeyMap map;
    map.id = modeII ? kModeIIMapId : kModeIMapId;
    map.name = modeII ? "Mode II" : "Mode I";
    for (const NoteKey& key : layout.noteKeys)
        map.entries.push_back({key.keyCode, KeyAction::OnScreenKey(key.index)});
    // octaveIndex already counts from 0, as the argument of a read action does, so nothing is
    // taken off; it is 0 for the other controls.
    for (const ControlKey& key : layout.controlKeys)
        map.entries.push_back({key.keyCode, KeyAction::Control(key.action, key.octaveIndex)});
    // The keys that the key handler takes before the layout sees them.
    map.entries.push_back({keyboard::vk::kSpace, KeyAction::Control(A::SwitchLayout)});
    map.entries.push_back({keyboard::vk::kEscape, KeyAction::Control(A::Panic)});
    // The two Shift keys are separate codes, so each needs its own entry for the pedal.
    map.entries.push_back({keyboard::vk::kLeftShift, KeyAction::Control(A::SustainPedal)});
    map.entries.push_back({keyboard::vk::kRightShift, KeyAction::Control(A::SustainPedal)});
    return map;
}

}  // namespace vornic
