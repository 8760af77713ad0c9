#pragma once
// JACK MIDI output: the port "midi_out" of the program's JACK client ("vornic:midi_out"). It
// connects nowhere by itself; any JACK program (a synthesizer, a sequencer, a recorder) connects
// to it, with its own patchbay or jack_connect.
//
// Timing. A message sent in one period goes out in the next, at the same place in the period:
// every message is stamped with the frame it was sent at (JackClient::Now) and the process
// callback writes it at that frame one period later. So the output adds one period of latency
// and no jitter, and a chord's notes keep their order. Messages reach the process thread through
// a lock-free queue; the callback never locks, allocates or logs.
//
// When the JACK server stops, the device reports a loss (MidiOutDevice) and sends nothing more;
// once a server runs again a new device opens as usual.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/jack/JackClient.h"
#include "platform/jack/SpscQueue.h"
#include "platform/midi/device/MidiOutDevice.h"

namespace vornic::midi {

inline constexpr std::string_view kJackMidiName = "JACK MIDI";

class JackMidiOut : public MidiOutDevice, private jack::JackClient::Processor {
  public:
    static constexpr const char* kPortName = "midi_out";

    JackMidiOut();
    ~JackMidiOut() override;

    const std::string& Name() const override { return name_; }
    // Joins the JACK server (the shared client) and registers the port; false when no server
    // answers or the port is refused.
    bool Open() override;
    // False when the message cannot be queued (the server stopped, or the queue is full).
    bool Send(uint32_t word) override;
    // What was sent goes out before the port goes away (within a few periods).
    void Close() override;

    // The full name of the port ("vornic:midi_out"); empty while closed.
    std::string PortName() const;
    const std::shared_ptr<jack::JackClient>& Client() const { return client_; }

  private:
    struct Event {
        jack_nframes_t time;  // the frame it was sent at
        uint32_t word;
    };
    void Process(jack_nframes_t frames) override;
    void ServerStopped();
    void WaitUntilSent();

    std::string name_{kJackMidiName};
    std::shared_ptr<jack::JackClient> client_;
    jack_port_t* port_ = nullptr;
    jack::SpscQueue<Event> queue_{4096};
    bool overflowTold_ = false;
    int stopListener_ = 0;
};

}  // namespace vornic::midi
