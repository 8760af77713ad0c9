#pragma once
// JACK MIDI input: the port "midi_in" of the program's JACK client ("vornic:midi_in"), which any
// JACK program (a MIDI keyboard through the system's ports, a sequencer) connects to; what it
// was connected to is remembered for the run and made again when the port is registered again
// (see JackClient).
//
// Open and Close never wait on the server: the port is registered on the JACK thread after
// Open (a server that refuses it ends the input: Gone), and let go there after Close.
//
// The process callback reads the port's events and passes the channel messages, with the frame
// each came at, through a lock-free queue to the window's thread, which it wakes through an
// eventfd. The queue always keeps room for the note offs of the notes it let through: when
// messages come faster than they are taken, others are dropped, never those. On the window's
// thread each message is handed on inside JackClient::EventTime, so whatever is played in
// answer to it goes out at the same place one period later.
//
// When the last connection to the port is removed, what played through it will get no note off:
// a loss (Disconnected). While another source stays connected, its notes play on. The server
// stopping is the end of the input (Gone).

#include <jack/jack.h>

#include <memory>
#include <string>

#include "platform/jack/JackClient.h"
#include "platform/midi/device/MidiInDevice.h"

class QSocketNotifier;

namespace vornic::midi {

class JackMidiIn : public MidiInDevice {
  public:
    static constexpr const char* kPortName = "midi_in";

    JackMidiIn();
    ~JackMidiIn() override;

    const std::string& Name() const override { return name_; }
    // False when no JACK server runs (or its client has no room for one more port).
    bool Open() override;
    void Close() override;

    // The full name of the port ("vornic:midi_in") once it is registered; empty otherwise.
    std::string PortName() const;

  private:
    class Port;
    // The window's thread: hands on what came in.
    void HandOn();
    void ConnectionChanged(const std::string& own, bool made);
    void ServerStopped();

    std::string name_;
    std::shared_ptr<Port> port_;
    std::shared_ptr<JackMidiIn*> link_;
    std::unique_ptr<QSocketNotifier> wake_;
    int connections_ = 0;
    int stopListener_ = 0;
    int connectListener_ = 0;
};

}  // namespace vornic::midi
