#include "player/engine/NoteEngine.h"

#include <algorithm>
#include <optional>

#include "platform/variant/Variant.h"
#include "player/engine/MidiMessages.h"

namespace vornic {

namespace {

std::optional<int64_t> ReadTransposition(const PanelReadout& panel) {
    const auto t = Variant::Text(panel.Transposition()).ToInt32();
    if (!t) return std::nullopt;
    return t.value;
}

// A register keeps the note number in its high byte, in 16 bits as they fall.
int16_t RegisterOf(int64_t note) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(note) * 256));
}

void SendRelease(NoteEngine& engine, const PlayerState::PendingRelease& release) {
    for (uint8_t note : release.notes) engine.out.NoteOff(release.keyCode, note);
}

void WakeForNext(NoteEngine& engine) {
    const auto& pending = engine.state.PendingReleases;
    if (pending.empty()) return;
    engine.timer.WakeAt(pending.front().due, [&engine] { SendDueReleases(engine); });
}

void SendPendingReleasesOf(NoteEngine& engine, int keyCode) {
    auto& pending = engine.state.PendingReleases;
    std::vector<PlayerState::PendingRelease> own;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->keyCode == keyCode) {
            own.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& release : own) SendRelease(engine, release);
}

}  // namespace

void SendNoteOn(NoteEngine& engine, int16_t keyIndex, int keyCode, std::optional<uint8_t> struck) {
    const PlayerState& s = engine.state;
    SendChordOn(engine, BaseNote(s, keyIndex),
                static_cast<uint8_t>(std::clamp<int>(struck ? *struck : s.Velocity, 0, 127)),
                keyCode);
}

void SendChordOn(NoteEngine& engine, int base, uint8_t velocity, int keyCode) {
    PlayerState& s = engine.state;
    const int type = engine.panel.ChordType();
    if (type < 0 || type >= static_cast<int>(ChordIntervals.size())) return;
    const Chord& chord = ChordIntervals[type];

    // Every note is worked out before any goes out; a transposition that is not a number
    // abandons the press.
    // 64 bits: the transposition has no bound of its own.
    std::array<int64_t, 5> notes{};
    for (int j = 0; j < chord.size; ++j) {
        const auto t = ReadTransposition(engine.panel);
        if (!t) return;
        notes[j] = base + chord.intervals[j] + *t;
    }
    int16_t* registers[] = {&s.ChordNote1, &s.ChordNote2, &s.ChordNote3, &s.ChordNote4,
                            &s.ChordNote5};
    for (int j = 0; j < chord.size; ++j) *registers[j] = RegisterOf(notes[j]);

    // The key's own release, if it still rings, ends now: its timer must not cut these notes.
    SendPendingReleasesOf(engine, keyCode);

    std::vector<uint8_t> sent;
    for (int j = 0; j < chord.size; ++j) {
        if (notes[j] < 0 || notes[j] > 127) continue;
        const auto note = static_cast<uint8_t>(notes[j]);
        engine.out.NoteOn(keyCode, note, velocity);
        sent.push_back(note);
    }
    // Added to what the key may still have on (a press whose release never came, say after a
    // layout switch), so one release stops it all.
    if (!sent.empty()) {
        auto& record = s.NotesSentByKey[keyCode];
        record.insert(record.end(), sent.begin(), sent.end());
    }
}

void SendNotesOn(NoteEngine& engine, std::span<const uint8_t> notes, int keyCode) {
    PlayerState& s = engine.state;
    const uint8_t velocity = static_cast<uint8_t>(std::clamp<int>(s.Velocity, 0, 127));
    SendPendingReleasesOf(engine, keyCode);
    std::vector<uint8_t> sent;
    for (uint8_t note : notes) {
        if (note > 127) continue;
        engine.out.NoteOn(keyCode, note, velocity);
        sent.push_back(note);
    }
    if (!sent.empty()) {
        auto& record = s.NotesSentByKey[keyCode];
        record.insert(record.end(), sent.begin(), sent.end());
    }
}

void SendNoteOff(NoteEngine& engine, int16_t keyIndex, int keyCode) {
    (void)keyIndex;  // the notes to stop are those the key's press sent, wherever they lie now
    PlayerState& s = engine.state;

    std::vector<uint8_t> notes;
    if (auto it = s.NotesSentByKey.find(keyCode); it != s.NotesSentByKey.end()) {
        notes = std::move(it->second);
        s.NotesSentByKey.erase(it);
    }
    if (notes.empty()) return;

    const auto delay = std::chrono::milliseconds(std::max<int32_t>(s.SustainTime, 0));
    const auto due = engine.clock.Now() + delay;
    // After every release due no later, so releases end in the order they fall due.
    auto& pending = s.PendingReleases;
    const auto at = std::upper_bound(
        pending.begin(), pending.end(), due,
        [](std::chrono::nanoseconds d, const PlayerState::PendingRelease& r) { return d < r.due; });
    pending.insert(at, {due, keyCode, std::move(notes)});
    if (delay.count() == 0)
        SendDueReleases(engine);
    else
        WakeForNext(engine);
}

namespace {

void SendPedal(NoteEngine& engine) {
    PlayerState& s = engine.state;
    const bool down = s.PedalHeld || s.PedalLatched;
    if (s.SustainPedal == down) return;
    s.SustainPedal = down;
    engine.out.Send(SustainPedalMessage(down));
}

}  // namespace

void SendSustainPedal(NoteEngine& engine, bool down) {
    engine.state.PedalHeld = down;
    SendPedal(engine);
}

void LatchSustainPedal(NoteEngine& engine, bool latched) {
    engine.state.PedalLatched = latched;
    SendPedal(engine);
}

void SendDueReleases(NoteEngine& engine) {
    auto& pending = engine.state.PendingReleases;
    const auto now = engine.clock.Now();
    auto end = pending.begin();
    while (end != pending.end() && end->due <= now) ++end;
    // Taken off the list before they go out: a device's send never sees them twice.
    std::vector<PlayerState::PendingRelease> due(std::make_move_iterator(pending.begin()),
                                                 std::make_move_iterator(end));
    pending.erase(pending.begin(), end);
    for (const auto& release : due) SendRelease(engine, release);
    WakeForNext(engine);
}

void SendPendingReleases(NoteEngine& engine) {
    auto pending = std::move(engine.state.PendingReleases);
    engine.state.PendingReleases.clear();
    for (const auto& release : pending) SendRelease(engine, release);
}

}  // namespace vornic
