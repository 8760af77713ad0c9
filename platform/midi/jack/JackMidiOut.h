#pragma once
// JACK MIDI output: the port "midi_out" of the program's JACK client ("vornic:midi_out"). Any
// JACK program (a synthesizer, a sequencer, a recorder) connects to it, with its own patchbay
// or jack_connect; what it was connected to is remembered for the run and made again when the
// port is registered again (see JackClient).
//
// Open and Close never wait on the server: the port is registered on the JACK thread after
// Open (the device has started then, or fails), and Close hands it back there, where what was
// sent goes out before the port goes away. What is sent before the port is there waits for it.
//
// Timing. A message sent in one period goes out in the next, at the same place in the period:
// every message is stamped with the frame it was sent at (JackClient::Now) and the process
// callback writes it at that frame one period later. So the output adds one period of latency
// and no jitter, and a chord's notes keep their order. Messages reach the process thread through
// a lock-free queue that always keeps room for the note offs of the notes it let through; the
// callback never locks, allocates or logs.
//
// When the JACK server stops, the device reports a loss (MidiOutDevice) and sends nothing more;
// once a server runs again a new device opens as usual.

#include <jack/jack.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/jack/JackClient.h"
#include "platform/midi/device/MidiOutDevice.h"

namespace vornic::midi {

inline constexpr std::string_view kJackMidiName = "JACK MIDI";

class JackMidiOut : public MidiOutDevice {
  public:
    static constexpr const char* kPortName = "midi_out";

    JackMidiOut();
    ~JackMidiOut() override;

    const std::string& Name() const override { return name_; }
    // False when no JACK server runs (or its client has no room for one more port); the port
    // itself is registered afterwards on the JACK thread, and a server that refuses it fails
    // the device.
    bool Open() override;
    // Once the port is registered.
    bool Started() const override;
    // False when the message cannot be queued (the server stopped, or the queue is full: a note
    // off of a note it let through always has room).
    bool Send(uint32_t word) override;
    // What was sent goes out before the port goes away (within a few periods), on the JACK
    // thread: this returns at once.
    void Close() override;

    // The full name of the port ("vornic:midi_out") once it is registered; empty otherwise.
    std::string PortName() const;
    std::shared_ptr<jack::JackClient> Client() const;

  private:
    class Port;
    void ServerStopped();

    std::string name_{kJackMidiName};
    std::shared_ptr<Port> port_;
    // How the JACK thread's news finds this device, if it is still there.
    std::shared_ptr<JackMidiOut*> link_;
    bool overflowTold_ = false;
    int stopListener_ = 0;
};

}  // namespace vornic::midi
