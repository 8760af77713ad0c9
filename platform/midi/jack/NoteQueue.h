#pragma once
// MIDI messages on their way between two threads (SpscQueue) where a full queue never costs a
// note off whose note on went through: room is kept for one note off per note that is on, so
// whatever else is dropped when messages come faster than they are taken, no note is left
// sounding. The pushing thread keeps the notes that are on; nothing here locks or allocates.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/jack/SpscQueue.h"

namespace vornic::midi {

// `Event` carries the message as `word` (status byte lowest, then the two data bytes).
template <typename Event>
class NoteQueue {
  public:
    // Room for at least `capacity` messages besides the note offs it keeps room for.
    explicit NoteQueue(size_t capacity) : queue_(capacity + kNotes) {}

    // The pushing thread: false when the message is dropped for want of room. A note off of a
    // note whose note on went through always goes through.
    bool Push(const Event& event) {
        const uint32_t word = event.word;
        const uint32_t kind = word & 0xF0;
        const bool noteOn = kind == 0x90 && ((word >> 16) & 0x7F) != 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && !noteOn);
        const size_t key = (word & 0x0F) * 128 + ((word >> 8) & 0x7F);
        if (noteOff && on_[key]) {
            // Room was kept for it.
            if (!queue_.Push(event)) return false;
            on_[key] = false;
            --onCount_;
            return true;
        }
        const bool newlyOn = noteOn && !on_[key];
        if (queue_.Size() + onCount_ + 1 + (newlyOn ? 1 : 0) > queue_.Capacity()) return false;
        if (!queue_.Push(event)) return false;
        if (newlyOn) {
            on_[key] = true;
            ++onCount_;
        }
        return true;
    }

    // The popping thread.
    const Event* Front() const { return queue_.Front(); }
    void PopFront() { queue_.PopFront(); }
    bool Pop(Event& event) { return queue_.Pop(event); }
    bool Empty() const { return queue_.Empty(); }

  private:
    static constexpr size_t kNotes = 16 * 128;
    jack::SpscQueue<Event> queue_;
    // The pushing thread's: the notes whose note on went in and whose note off did not yet.
    std::array<bool, kNotes> on_{};
    size_t onCount_ = 0;
};

}  // namespace vornic::midi
