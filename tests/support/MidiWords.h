#pragma once
// MIDI words as the tests compare them: what a reset sends, lists joined, notes that balance.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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

// Each note that went on went off exactly once, and nothing went off that was not on.
inline void ExpectEveryNoteOffOnce(const std::vector<uint32_t>& words) {
    std::map<int, int> balance;
    for (uint32_t w : words) {
        const int note = (w >> 8) & 0x7F;
        if ((w & 0xF0) == 0x90) ++balance[note];
        if ((w & 0xF0) == 0x80) {
            --balance[note];
            EXPECT_GE(balance[note], 0) << "note " << note << " went off twice";
        }
    }
    for (auto [note, left] : balance) EXPECT_EQ(left, 0) << "note " << note << " still sounds";
}

}  // namespace vornic::test
