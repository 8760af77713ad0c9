#pragma once
// MIDI words as the tests compare them: what a reset sends, lists joined, notes that balance.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/midi/device/MidiOutDevice.h"

namespace vornic::test {

// The words a reset sends, in their order.
inline std::vector<uint32_t> ResetWords() {
    std::vector<uint32_t> w;
    for (int i = 0; i < midi::kResetMessageCount; ++i) w.push_back(midi::ResetMessage(i));
    return w;
}

// `a`, then `b`.
inline std::vector<uint32_t> Cat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The stream a sequencer can read: for each (channel, note), a note on only while the note is
// off, a note off only while it is on, and nothing on at the end. A note on with velocity 0 is a
// note off; a reset (controller 123 or 120) ends every note of its channel, and one late note
// off of a note it ended does no harm.
inline void ExpectBalancedStream(const std::vector<uint32_t>& words) {
    enum State { kOff, kOn, kEndedByReset };
    std::map<std::pair<int, int>, State> state;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t w = words[i];
        const int kind = w & 0xF0, channel = w & 0x0F, data1 = (w >> 8) & 0x7F;
        if (kind == 0xB0 && (data1 == 123 || data1 == 120)) {
            for (auto& [key, s] : state)
                if (key.first == channel && s == kOn) s = kEndedByReset;
            continue;
        }
        if (kind != 0x90 && kind != 0x80) continue;
        const std::pair<int, int> key{channel, data1};
        State& s = state[key];
        const bool noteOn = kind == 0x90 && ((w >> 16) & 0x7F) > 0;
        if (noteOn)
            EXPECT_NE(s, kOn) << "note " << key.second << " on channel " << channel + 1
                              << " went on again before its note off (word " << i << ")";
        else
            EXPECT_NE(s, kOff) << "note " << key.second << " on channel " << channel + 1
                               << " went off twice (word " << i << ")";
        s = noteOn ? kOn : kOff;
    }
    for (auto [key, s] : state)
        EXPECT_NE(s, kOn) << "note " << key.second << " on channel " << key.first + 1
                          << " still sounds";
}

// Each note that went on went off exactly once, and nothing went off that was not on.
inline void ExpectEveryNoteOffOnce(const std::vector<uint32_t>& words) {
    ExpectBalancedStream(words);
}

}  // namespace vornic::test
