#pragma once
// An input that the tests and benchmarks play into by hand.

#include <cstdint>
#include <string>

#include "platform/midi/device/MidiInDevice.h"

namespace vornic::midi {

class MemoryMidiIn : public MidiInDevice {
  public:
    explicit MemoryMidiIn(std::string name = "Memory Input") : name_(std::move(name)) {}

    const std::string& Name() const override { return name_; }
    bool Open() override;
    void Close() override { open_ = false; }

    bool IsOpen() const { return open_; }
    // A message coming in, handed on while the input is open.
    void Play(uint32_t word) const;
    // What was connected to it went away.
    void Lose(Loss loss) const { ReportLoss(loss); }
    // Makes Open fail, as an input that is not there does.
    bool refuseOpen = false;
    int opens = 0;

  private:
    std::string name_;
    bool open_ = false;
};

}  // namespace vornic::midi
