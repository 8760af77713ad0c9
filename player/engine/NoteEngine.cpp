#include "player/engine/NoteEngine.h"

#include <algorithm>
#include <optional>

#include "platform/variant/Variant.h"
#include "player/engine/MidiMessages.h"
#include "player/engine/TimedPlayer.h"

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

// Forgets one of the key's notes that never went out after all.
void Unrecord(PlayerState& s, int keyCode, uint8_t note) {
    auto it = s.NotesSentByKey.find(keyCode);
    if (it == s.NotesSentByKey.end()) return;
    auto& record = it->second;
    if (auto at = std::find(record.rbegin(), record.rend(), note); at != record.rend())
        record.erase(std::next(at).base());
    if (record.empty()) s.NotesSentByKey.erase(it);
}

// The strum's order of a chord: lowest first (up), highest first (down), or the two in turn.
std::vector<uint8_t> StrumOrder(PlayerState& s, std::vector<uint8_t> notes) {
    bool up = s.Strum == StrumStyle::Up;
    if (s.Strum == StrumStyle::Alternating) {
        up = s.StrumUpNext;
        s.StrumUpNext = !s.StrumUpNext;
    }
    std::ranges::sort(notes);
    if (!up) std::ranges::reverse(notes);
    return notes;
}

// The strike of a key: its notes within 0-127 go out, each once, and the key's release will
// stop them.
void Strike(NoteEngine& engine, int keyCode, std::span<const int64_t> notes, uint8_t velocity) {
    PlayerState& s = engine.state;
    // The key's own release, if it still rings, ends now: its timer must not cut these notes.
    SendPendingReleasesOf(engine, keyCode);

    std::vector<uint8_t> playable;
    for (const int64_t n : notes) {
        if (n < 0 || n > 127) continue;
        const auto note = static_cast<uint8_t>(n);
        // Two notes locked to one scale note (or given twice) sound it once.
        if (std::find(playable.begin(), playable.end(), note) == playable.end())
            playable.push_back(note);
    }
    if (playable.empty()) return;
    TimedPlayer* timed = engine.timed;
    if (timed && timed->ArpOn()) {
        timed->Hold(keyCode, playable, velocity);
        return;
    }
    if (timed && s.Strum != StrumStyle::Off && playable.size() > 1) {
        playable = StrumOrder(s, std::move(playable));
        const auto spread = std::chrono::milliseconds(
            std::clamp<int32_t>(s.StrumSpread, kMinStrumSpread, kMaxStrumSpread));
        timed->Strum(keyCode, playable, velocity,
                     std::chrono::nanoseconds(spread) / static_cast<int64_t>(playable.size() - 1));
    } else {
        for (uint8_t note : playable) engine.out.NoteOn(keyCode, note, velocity);
    }
    // Added to what the key may still have on (a press whose release never came, say after a
    // layout switch), so one release stops it all. A strum's notes count from the strike: those
    // that never start are taken off again.
    auto& record = s.NotesSentByKey[keyCode];
    record.insert(record.end(), playable.begin(), playable.end());
}

}  // namespace

std::optional<int> NoteOfOnScreenKey(const PlayerState& state, const PanelReadout& panel,
                                     int index) {
    const auto t = ReadTransposition(panel);
    if (!t) return std::nullopt;
    // Locked to the scale in use, as a strike locks it.
    const int64_t note = state.KeyAndScale.Lock(BaseNote(state, index) + *t);
    if (note < 0 || note > 127) return std::nullopt;
    return static_cast<int>(note);
}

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
    const MusicalKey& key = s.KeyAndScale;

    // Every note is worked out before any goes out; a transposition that is not a number
    // abandons the press.
    // 64 bits: the transposition has no bound of its own.
    std::vector<int64_t> notes;
    if (chord.diatonic > 0 && key.HasScale()) {
        const auto t = ReadTransposition(engine.panel);
        if (!t) return;
        notes = key.DiatonicChord(base + *t, chord.diatonic);
    } else {
        for (int j = 0; j < chord.size; ++j) {
            const auto t = ReadTransposition(engine.panel);
            if (!t) return;
            notes.push_back(base + chord.intervals[j] + *t);
        }
    }
    // Nothing outside the scale: a chord note by note.
    for (int64_t& note : notes) note = key.Lock(note);
    int16_t* registers[] = {&s.ChordNote1, &s.ChordNote2, &s.ChordNote3, &s.ChordNote4,
                            &s.ChordNote5};
    for (size_t j = 0; j < notes.size() && j < std::size(registers); ++j)
        *registers[j] = RegisterOf(notes[j]);
    Strike(engine, keyCode, notes, velocity);
}

void SendNotesOn(NoteEngine& engine, std::span<const uint8_t> notes, int keyCode) {
    const uint8_t velocity = static_cast<uint8_t>(std::clamp<int>(engine.state.Velocity, 0, 127));
    const std::vector<int64_t> wide(notes.begin(), notes.end());
    Strike(engine, keyCode, wide, velocity);
}

void SendNoteOff(NoteEngine& engine, int16_t keyIndex, int keyCode) {
    (void)keyIndex;  // the notes to stop are those the key's press sent, wherever they lie now
    PlayerState& s = engine.state;
    if (engine.timed) {
        engine.timed->LetGo(keyCode);
        for (uint8_t note : engine.timed->StopStrums(keyCode)) Unrecord(s, keyCode, note);
    }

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

void StopTimedPlaying(NoteEngine& engine) {
    if (!engine.timed) return;
    for (const auto& [holder, note] : engine.timed->StopAll()) Unrecord(engine.state, holder, note);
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
