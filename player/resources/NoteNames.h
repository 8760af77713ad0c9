#pragma once
// How the on-screen keys name their notes: the note's letter, a sharp and its octave ("C4" is
// MIDI note 60, "C♯4" 61); in German the B is called H and the B flat B. On a drum channel, or
// with a drum kit, a key plays the General MIDI percussion sound of its note ("Acoustic Snare"
// on note 38).

#include <QString>
#include <optional>

namespace vornic::resources {

enum class NoteSpelling { English, German };

// The spelling of the user's language: German for German, English for every other.
NoteSpelling SpellingOfLocale();

// "C4", "C♯4", "B3" ("H3" in German), "A♯3" ("B3" in German); empty outside 0-127.
QString NoteName(int note, NoteSpelling spelling);
// The General MIDI percussion sound of `note` (27-87); nothing for the others.
std::optional<QString> PercussionName(int note);

}  // namespace vornic::resources
