#pragma once
// ALSA sequencer output: the program is the sequencer client "Vornic" with one output port that
// other programs may subscribe to as well; every writable port of another client is a device
// named "client:port". Where there is no sequencer (no /dev/snd/seq, as in containers) there
// are no such devices, and one warning says so. The same client reads the MIDI inputs of
// AlsaSeqIn through a second port of its own, "Input".

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/device/MidiOutDevice.h"

struct _snd_seq;

namespace vornic::midi {

// alsa-lib reports missing hardware (no /dev/snd/seq, no sound card) on stderr by itself; its
// lines go to the "vornic.midi" category instead, as information, for the whole process.
void RouteAlsaLog();

// The program's sequencer client and its output port, shared by the devices that send
// through it. The device monitor lists the ports on its own thread while the window's thread
// sends: each use of the client takes its lock, for as long as one call to the kernel.
class AlsaSequencer {
  public:
    static constexpr const char* kClientName = "Vornic";
    static constexpr const char* kInputPort = "Input";

    struct Port {
        int client = 0;
        int port = 0;
        std::string name;  // "client:port"
    };

    // The client, or null when there is no sequencer.
    static std::shared_ptr<AlsaSequencer> Open();
    ~AlsaSequencer();

    // Ports of other clients that accept events and subscriptions.
    std::vector<Port> WritablePorts() const;
    // Ports of other clients whose events can be subscribed to: the sources of an input.
    std::vector<Port> ReadablePorts() const;
    int Client() const;
    int PortNumber() const { return port_; }
    bool Connect(const Port& to);
    void Disconnect(const Port& to);
    bool Send(uint32_t word);

    // The program's input port, which other programs may subscribe to: made when first asked
    // for, gone again with DropInputPort. -1 when the sequencer refuses it.
    int InputPort();
    void DropInputPort();
    bool ConnectFrom(const Port& from);
    void DisconnectFrom(const Port& from);
    _snd_seq* Handle() const { return seq_; }
    // Held around a direct use of Handle().
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }

  private:
    AlsaSequencer(_snd_seq* seq, int port) : seq_(seq), port_(port) {}
    std::vector<Port> PortsWith(unsigned capabilities) const;
    _snd_seq* seq_;
    int port_;
    int inputPort_ = -1;
    mutable std::mutex mutex_;
};

class AlsaSeqOut : public MidiOutDevice {
  public:
    AlsaSeqOut(std::shared_ptr<AlsaSequencer> seq, AlsaSequencer::Port port)
        : seq_(std::move(seq)), port_(std::move(port)) {}
    ~AlsaSeqOut() override { Close(); }

    const std::string& Name() const override { return port_.name; }
    // Subscribes the destination port to the program's output port.
    bool Open() override;
    bool Send(uint32_t word) override;
    void Close() override;

  private:
    std::shared_ptr<AlsaSequencer> seq_;
    AlsaSequencer::Port port_;
    bool open_ = false;
};

}  // namespace vornic::midi
