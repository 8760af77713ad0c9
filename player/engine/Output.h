#pragma once
// The program's way out to MIDI. Every message of every source (the computer keyboard, the mouse
// on the on-screen keys, anything else that plays) passes here on its way to the open device: it
// goes out on the chosen MIDI channel, and into the recording while one runs, so the device and
// the recording see the same stream. A reset stops every note on all sixteen channels of both.
//
// Notes are held. Each source plays a note as its holder, and the holders of every (channel,
// note) are counted here, so one source never cuts a note that another still holds:
// - a note on for a note that already sounds strikes it again: its note off goes out, then the
//   note on, so the stream never has two note ons of a (channel, note) without a note off
//   between them;
// - its note off goes out only when the last of its holders lets go;
// - a reset, and a change of channel, stop every note at once and forget every holder.
//
// A holder is a number that its source keeps apart from the other sources': the computer keys
// hold by their key codes (below 0x10000), the on-screen keys under the mouse by
// MouseKeys::KeyCodeOf (from 0x10000 on), the notes of the MIDI input by MidiInput::KeyCodeOf
// (from 0x20000 on), the arpeggiator as TimedPlayer::kArpHolder (0x30000); a new source takes a
// range of its own above those.
//
// Threads. The window's thread plays through here, and so does the thread of the timed playing
// (strums, the arpeggiator): every call takes the output's lock, which is held only while the
// message goes to the device and the recording. The listeners are told on the thread that made
// the output (the window's), after the lock is let go: a change made on another thread is
// handed to it through the poster (SetPoster).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/MidiSystem.h"
#include "platform/midi/file/MidiFileOut.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class Output {
  public:
    using Holder = int;
    // The holder of note ons and offs that reach Send as plain words.
    static constexpr Holder kNoHolder = -1;

    Output(PlayerState& state, midi::MidiSystem& midi);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // `holder` holds `note` (0-127) on the current channel from now on: the note on goes out;
    // when the note sounds already, after its note off. A note on with velocity 0 stops a note
    // on most devices, so it goes out only when no other holder holds the note.
    void NoteOn(Holder holder, uint8_t note, uint8_t velocity);
    // `holder` lets go of `note`: the note off goes out on the channel the note was held on,
    // once no holder is left. A holder that no longer holds the note (a reset came between)
    // still sends the note off when nobody holds it on the current channel, and nothing when
    // somebody does.
    void NoteOff(Holder holder, uint8_t note);
    // Whether `note` sounds on the current channel: held, or let go of while the sustain pedal
    // (controller 64) was down there, until the pedal lifts.
    bool Sounds(uint8_t note) const;
    // Each listener added is called after every change of the notes that sound: a note that
    // starts or stops sounding (on any channel), a reset or a change of channel that stopped
    // notes. Listeners only look; they send nothing. Changes made on another thread come
    // through the poster, one call for all those made before it ran.
    void WhenSoundsChange(std::function<void()> listener);
    // Hands a call to the thread that made the output, to run there later (the window's event
    // queue). Without a poster, listeners are called on the thread that made the change.
    using Poster = std::function<void(std::function<void()>)>;
    void SetPoster(Poster poster);

    // A channel message as the player forms it (on channel 1), sent on the current channel: a
    // program change, a controller. A note on or off given here is held by kNoHolder.
    void Send(uint32_t word);
    // The bank the last bank select on the current channel chose (0 until one went out).
    uint16_t BankSelected() const;
    // midiOutReset on the open device, and the same 32 messages into the recording. Every
    // holder is forgotten.
    void Reset();
    // Plays on `channel` (0-15) from now on. What sounds on the old one stops there first (a
    // note off each) and its holders are forgotten; a sustain pedal that is down lifts on the
    // old channel and goes down on the new one.
    void SetChannel(uint8_t channel);

    // Starts a Standard MIDI File recording of everything sent from now on, beginning with
    // `first` (the current sound's bank select and program change, so the file plays back with
    // the right instrument).
    // The file is written anew. False when it cannot be (a folder, a device, a file that cannot
    // be written), with the reason in `problem`; nothing else changes then.
    bool StartRecording(const std::filesystem::path& file, const std::vector<uint32_t>& first,
                        std::string* problem = nullptr);
    void StopRecording();
    bool Recording() const;
    const std::filesystem::path& RecordingFile() const { return recordingFile_; }

  private:
    // The holders of one note on one channel; a holder that struck it twice is in it twice.
    using Holders = std::vector<Holder>;
    static int KeyOf(uint8_t channel, uint8_t note) { return channel * 128 + note; }

    // The lock of one call: once let go, the listeners hear of what changed under it.
    class Locked {
      public:
        explicit Locked(Output& out) : out_(out), lock_(out.mutex_) {}
        ~Locked();
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

      private:
        Output& out_;
        std::unique_lock<std::mutex> lock_;
    };
    void NoteOnLocked(Holder holder, uint8_t note, uint8_t velocity);
    void NoteOffLocked(Holder holder, uint8_t note);
    void TellListeners();

    uint32_t OnChannel(uint32_t word, uint8_t channel) const;
    void SendOn(uint32_t word, uint8_t channel);
    void SendPedal(uint32_t word);
    void SendPedalOn(bool down, uint8_t channel);
    void ForgetHolders();
    void SoundsChanged();

    PlayerState& state_;
    midi::MidiSystem& midi_;
    std::unique_ptr<midi::MidiFileOut> recorder_;
    std::filesystem::path recordingFile_;
    std::map<int, Holders> held_;  // by KeyOf(channel, note); a note nobody holds is not in it
    std::set<int> sustained_;      // let go of under the pedal: they ring on until it lifts
    std::array<bool, 16> pedalDown_{};
    std::array<uint16_t, 16> bankSelected_{};
    std::vector<std::function<void()>> listeners_;
    mutable std::mutex mutex_;
    bool changed_ = false;  // the notes that sound changed under the lock held now
    const std::thread::id owner_ = std::this_thread::get_id();
    Poster poster_;
    // A change on another thread has been posted and not told yet: one call tells them all.
    std::atomic<bool> posted_{false};
    // Posted calls that run after the output is gone find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vornic
