#include "player/engine/Scales.h"

#include <algorithm>

namespace vornic {

namespace {

// The pitch class of `note` counted from the key note, 0-11, for notes below 0 too.
int Degree12(int64_t note, int key) {
    const int64_t d = (note - key) % 12;
    return static_cast<int>(d < 0 ? d + 12 : d);
}

// The place of pitch class `pc` in the scale's steps; -1 when the scale has no such note.
int StepOf(const Scale& scale, int pc) {
    for (int i = 0; i < scale.size; ++i)
        if (scale.steps[i] == pc) return i;
    return -1;
}

}  // namespace

bool MusicalKey::Contains(int64_t note) const {
    if (!HasScale()) return true;
    return StepOf(kScales[scale], Degree12(note, key)) >= 0;
}

int64_t MusicalKey::Lock(int64_t note) const {
    if (!HasScale()) return note;
    // Every scale holds the key note, so at most eleven steps down.
    while (!Contains(note)) --note;
    return note;
}

std::vector<int64_t> MusicalKey::DiatonicChord(int64_t root, int size) const {
    if (!HasScale()) return {root};
    const Scale& s = kScales[scale];
    const int64_t locked = Lock(root);
    const int step = StepOf(s, Degree12(locked, key));
    const int64_t octaveBase = locked - s.steps[step];
    std::vector<int64_t> notes;
    for (int i = 0; i < size; ++i) {
        const int degree = step + 2 * i;
        notes.push_back(octaveBase + 12 * (degree / s.size) + s.steps[degree % s.size]);
    }
    return notes;
}

std::optional<int> ScaleOfWord(std::string_view word) {
    for (size_t i = 0; i < kScales.size(); ++i)
        if (kScales[i].word == word) return static_cast<int>(i);
    return std::nullopt;
}

std::string_view KeyWord(int key) {
    if (key < 0 || key >= static_cast<int>(kKeyNames.size())) return {};
    const std::string_view name = kKeyNames[key];
    return name.substr(0, name.find(' '));
}

std::optional<int> KeyOfName(std::string_view name) {
    for (int k = 0; k < static_cast<int>(kKeyNames.size()); ++k)
        if (KeyWord(k) == name) return k;
    return std::nullopt;
}

}  // namespace vornic
