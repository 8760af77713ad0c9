/*
 * Turns MIDI note numbers into display texts from fixed tables. SpellingOfLocale picks the
 * spelling that NoteName takes; NoteName splits the number into a place in a twelve-name table and
 * an octave. PercussionName needs no spelling and looks the number up in a single table that
 * starts at note 27. A number out of range is no error: NoteName gives an empty text,
 * PercussionName nullopt.
 */
#include "player/resources/NoteNames.h"

#include <QLocale>
#include <array>

namespace vornic::resources {

namespace {

constexpr std::array<const char*, 12> kEnglish = {
    "C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F", "G", "G\u266F", "A", "A\u266F", "B"};
// Differs from kEnglish only at places 10 and 11, so one index serves both tables.
constexpr std::array<const char*, 12> kGerman = {
    "C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F", "G", "G\u266F", "A", "B", "H"};

// General MIDI's percussion map (notes 35-81), with the sounds that its second level and most
// drum kits add around it (27-34, 82-87).
constexpr int kFirstPercussion = 27;
// A name's place is its note less 27, so an entry added or dropped in the middle would shift every
// later name.
constexpr std::array<const char*, 61> kPercussion = {
    "High Q",          "Slap",           "Scratch Push",   "Scratch Pull",
    "Sticks",          "Square Click",   "Metronome Click", "Metronome Bell",
    "Acoustic Bass Drum", "Bass Drum 1", "Side Stick",     "Acoustic Snare",
    "Hand Clap",       "Electric Snare", "Low Floor Tom",  "Closed Hi-Hat",
    "High Floor Tom",  "Pedal Hi-Hat",   "Low Tom",        "Open Hi-Hat",
    "Low-Mid Tom",     "Hi-Mid Tom",     "Crash Cymbal 1", "High Tom",
    "Ride Cymbal 1",   "Chinese Cymbal", "Ride Bell",      "Tambourine",
    "Splash Cymbal",   "Cowbell",        "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2",   "Hi Bongo",       "Low Bongo",      "Mute Hi Conga",
    "Open Hi Conga",   "Low Conga",      "High Timbale",   "Low Timbale",
    "High Agogo",      "Low Agogo",      "Cabasa",         "Maracas",
    "Short Whistle",   "Long Whistle",   "Short Guiro",    "Long Guiro",
    "Claves",          "Hi Wood Block",  "Low Wood Block", "Mute Cuica",
    "Open Cuica",      "Mute Triangle",  "Open Triangle",  "Shaker",
    "Jingle Bell",     "Bell Tree",      "Castanets",      "Mute Surdo",
    "Open Surdo",
};

}  // namespace

NoteSpelling SpellingOfLocale() {
    return QLocale().language() == QLocale::German ? NoteSpelling::German : NoteSpelling::English;
}

QString NoteName(int note, NoteSpelling spelling) {
    if (note < 0 || note > 127) return {};
    const auto& names = spelling == NoteSpelling::German ? kGerman : kEnglish;
    // Note 70 gives place 70 % 12 = 10 and octave 70 / 12 - 1 = 4, so "A♯4", or "B4" in German;
    // note 0 gives "C-1".
    return QString::fromUtf8(names[static_cast<size_t>(note % 12)]) + QString::number(note / 12 - 1);
}

std::optional<QString> PercussionName(int note) {
    const int i = note - kFirstPercussion;
    if (i < 0 || i >= static_cast<int>(kPercussion.size())) return std::nullopt;
    return QString::fromUtf8(kPercussion[static_cast<size_t>(i)]);
}

}  // namespace vornic::resources
