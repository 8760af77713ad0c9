#pragma once
// ALSA sequencer input, through the program's own input port "Vornic:Input". Either it listens
// to one source, a readable port of another client ("client:port", a MIDI keyboard's port), which
// it subscribes to its input port; or it listens to whatever other programs connect to that port
// themselves (aconnect, a patchbay).
//
// The sequencer's events arrive on the window's thread (its poll descriptors are watched there).
// A connection to the input port that is removed is a loss (Disconnected); the source's port or
// client going away is the end of the input (Gone), as is a sequencer that fails.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/alsa/AlsaSeqOut.h"
#include "platform/midi/device/MidiInDevice.h"

class QSocketNotifier;
struct snd_seq_event;

namespace vornic::midi {

class AlsaSeqIn : public MidiInDevice {
  public:
    // The name of the input that listens to the input port itself.
    static std::string OwnPortName();

    // `source`: the port to listen to; none: whatever connects to the input port.
    AlsaSeqIn(std::shared_ptr<AlsaSequencer> seq, std::optional<AlsaSequencer::Port> source);
    ~AlsaSeqIn() override;

    const std::string& Name() const override { return name_; }
    bool Open() override;
    void Close() override;

  private:
    void Read();
    void Handle(const ::snd_seq_event& event);

    std::shared_ptr<AlsaSequencer> seq_;
    std::optional<AlsaSequencer::Port> source_;
    std::string name_;
    int port_ = -1;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

}  // namespace vornic::midi
