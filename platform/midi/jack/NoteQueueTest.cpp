// The queue between the window's thread and JACK's process thread keeps room for the note offs
// of the notes it let through, however full the rest makes it.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/midi/jack/NoteQueue.h"

namespace vornic::midi {
namespace {

struct Event {
    uint32_t word;
};

constexpr uint32_t On(int channel, int note) {
    return 0x90u | channel | note << 8 | 100 << 16;
}
constexpr uint32_t Off(int channel, int note) {
    return 0x80u | channel | note << 8;
}
constexpr uint32_t OnAtZero(int channel, int note) {  // a note on of velocity 0 is a note off
    return 0x90u | channel | note << 8;
}
constexpr uint32_t Control(int value) {
    return 0xB0u | 1 << 8 | (value & 0x7F) << 16;
}

// The notes left sounding by what came out of the queue, in its order.
std::set<uint32_t> Sounding(NoteQueue<Event>& queue) {
    std::set<uint32_t> on;
    for (Event e; queue.Pop(e);) {
        const uint32_t key = (e.word & 0x0F) << 8 | ((e.word >> 8) & 0x7F);
        const bool noteOn = (e.word & 0xF0) == 0x90 && ((e.word >> 16) & 0x7F) != 0;
        const bool noteOff = (e.word & 0xF0) == 0x80 || ((e.word & 0xF0) == 0x90 && !noteOn);
        if (noteOn) on.insert(key);
        if (noteOff) on.erase(key);
    }
    return on;
}

// A burst that fills the queue with other messages, then the note offs of the notes that got
// in, however they are written: none of those is dropped, and nothing is left sounding.
TEST(NoteQueue, ABurstPastItsRoomLeavesNoNoteOn) {
    struct Case {
        const char* name;
        uint32_t (*off)(int, int);
        int notes;
    } cases[] = {
        {"note offs", Off, 40},
        {"note ons of velocity 0", OnAtZero, 40},
        {"every note of every channel", Off, 16 * 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteQueue<Event> queue(64);
        std::vector<std::pair<int, int>> in;
        for (int i = 0; i < c.notes; ++i)
            if (queue.Push({On(i / 128 % 16, i % 128)})) in.emplace_back(i / 128 % 16, i % 128);
        for (int i = 0; queue.Push({Control(i)}); ++i) {
        }
        EXPECT_FALSE(queue.Push({On(3, 99)})) << "a full queue takes no new note";
        for (auto [channel, note] : in) EXPECT_TRUE(queue.Push({c.off(channel, note)})) << note;
        EXPECT_TRUE(Sounding(queue).empty());
    }
}

TEST(NoteQueue, ANoteStruckAgainNeedsOneNoteOffAndAStrayNoteOffNoRoom) {
    NoteQueue<Event> queue(4);
    ASSERT_TRUE(queue.Push({On(0, 60)}));
    ASSERT_TRUE(queue.Push({On(0, 60)}));  // struck again: still one note to end
    while (queue.Push({Control(1)})) {
    }
    EXPECT_FALSE(queue.Push({Off(0, 61)})) << "a note off of a note that did not get in waits";
    EXPECT_TRUE(queue.Push({Off(0, 60)}));
    EXPECT_FALSE(queue.Push({Off(0, 60)})) << "its room is used up";
    EXPECT_TRUE(Sounding(queue).empty());
    // Emptied, it takes as much as ever.
    EXPECT_TRUE(queue.Push({On(1, 60)}));
    EXPECT_TRUE(queue.Push({Off(1, 60)}));
}

}  // namespace
}  // namespace vornic::midi
