#pragma once
// The player's string table: entries 0-12 name the chord types, entries 100-227 the General MIDI
// instruments ("000 - Acoustic Grand Piano"), each loaded by its number.

#include <QString>

namespace vornic::resources {

inline constexpr int kChordNamesFirst = 0;
inline constexpr int kChordNamesCount = 13;
inline constexpr int kInstrumentNamesFirst = 100;
inline constexpr int kInstrumentNamesCount = 128;

// The entry's text; an empty text for a number without an entry.
QString LoadResString(int id);

}  // namespace vornic::resources
