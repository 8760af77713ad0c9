#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "player/engine/MidiMessages.h"
#include "player/engine/TimingThread.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using namespace std::chrono_literals;

// The engine with its timed playing on a thread of its own and the real clock, as the program
// has it; the test's thread plays the part of the window's.
struct ThreadedPlayer : test::EnginePlayer {
    SteadyClock steady;
    TimedPlayer threadTimed{out, steady};
    NoteEngine threadEngine{state, out, panel, timer, steady, &threadTimed};
    // The calls the output hands to the window's thread, run when the test says.
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
    std::vector<std::thread::id> toldOn;

    ThreadedPlayer() {
        state.OctaveShift = 12;
        state.Velocity = 100;
        out.SetPoster([this](std::function<void()> call) {
            std::lock_guard lock(postedMutex);
            posted.push_back(std::move(call));
        });
        out.WhenSoundsChange([this] { toldOn.push_back(std::this_thread::get_id()); });
    }
    void RunPosted() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(postedMutex);
            calls.swap(posted);
        }
        for (auto& call : calls) call();
    }
};

// Keys pressed and let go on one thread while the arpeggio and the strums go out from the
// other: the stream stays whole (every note on has its note off, nothing is left on), and the
// listeners only ever hear of it on the window's thread.
TEST(TimingThread, PlaysInTimeBesideTheWindowsThreadAndLeavesTheStreamWhole) {
    ThreadedPlayer p;
    {
        TimingThread thread(p.threadTimed);
        ArpSettings arp;
        arp.on = true;
        arp.tempo = 300;
        arp.rate = 5;  // 1/32: a step every 25 ms
        arp.gate = 60;
        p.threadTimed.SetArp(arp);
        p.panel.chordType = 1;
        for (int round = 0; round < 6; ++round) {
            SendNoteOn(p.threadEngine, static_cast<int16_t>(round), 'A' + round);
            std::this_thread::sleep_for(30ms);
            SendNoteOff(p.threadEngine, static_cast<int16_t>(round), 'A' + round);
            p.RunPosted();
        }
        // The strum, and a key let go in the middle of it.
        arp.on = false;
        p.threadTimed.SetArp(arp);
        p.state.Strum = StrumStyle::Up;
        p.state.StrumSpread = 60;
        SendNoteOn(p.threadEngine, 0, 'Z');
        std::this_thread::sleep_for(30ms);
        SendNoteOff(p.threadEngine, 0, 'Z');
        // This strum the thread plays to its end: three of its notes start there.
        SendNoteOn(p.threadEngine, 2, 'Y');
        for (int i = 0; i < 1000 && p.threadTimed.NextDue(); ++i) std::this_thread::sleep_for(5ms);
        SendNoteOff(p.threadEngine, 2, 'Y');
    }
    p.RunPosted();
    const auto& words = p.device->messages;
    size_t ons = 0;
    for (uint32_t w : words) ons += (w & 0xF0) == 0x90;
    // Six first steps and two first notes of strums went out on this thread; more came from the
    // other.
    EXPECT_GT(ons, 8u);
    test::ExpectEveryNoteOffOnce(words);
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE(p.out.Sounds(static_cast<uint8_t>(note))) << note;
    ASSERT_FALSE(p.toldOn.empty());
    for (const auto& id : p.toldOn) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace vornic
