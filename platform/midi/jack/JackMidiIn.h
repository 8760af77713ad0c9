#pragma once
// JACK MIDI input: the port "midi_in" of the program's JACK client ("vornic:midi_in"), which any
// JACK program (a MIDI keyboard through the system's ports, a sequencer) connects to.
//
// The process callback reads the port's events and passes the channel messages, with the frame
// each came at, through a lock-free queue to the window's thread, which it wakes through an
// eventfd. There each message is handed on inside JackClient::EventTime, so whatever is played
// in answer to it goes out at the same place one period later.
//
// A connection to the port that is removed is a loss (Disconnected): notes played through it
// will get no note off. The server stopping is the end of the input (Gone).

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/jack/JackClient.h"
#include "platform/jack/SpscQueue.h"
#include "platform/midi/device/MidiInDevice.h"

class QSocketNotifier;

namespace vornic::midi {

class JackMidiIn : public MidiInDevice, private jack::JackClient::Processor {
  public:
    static constexpr const char* kPortName = "midi_in";

    JackMidiIn();
    ~JackMidiIn() override;

    const std::string& Name() const override { return name_; }
    // Joins the JACK server (the shared client) and registers the port; false when no server
    // answers or the port is refused.
    bool Open() override;
    void Close() override;

    // The full name of the port ("vornic:midi_in"); empty while closed.
    std::string PortName() const;

  private:
    struct Event {
        jack_nframes_t time;  // the frame it came at
        uint32_t word;
    };
    void Process(jack_nframes_t frames) override;
    // The window's thread: hands on what came in.
    void HandOn();
    void ConnectionChanged(jack_port_id_t a, jack_port_id_t b, bool made);
    void ServerStopped();

    std::string name_;
    std::shared_ptr<jack::JackClient> client_;
    jack_port_t* port_ = nullptr;
    jack::SpscQueue<Event> queue_{4096};
    std::atomic<uint32_t> dropped_{0};
    int wakeFd_ = -1;
    std::unique_ptr<QSocketNotifier> wake_;
    int stopListener_ = 0;
    int connectListener_ = 0;
};

}  // namespace vornic::midi
