#pragma once
// An output device that keeps every message in memory: what the tests and benchmarks play into.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/midi/device/MidiOutDevice.h"

namespace vornic::midi {

class MemoryMidiOut : public MidiOutDevice {
  public:
    explicit MemoryMidiOut(std::string name = "Memory Output") : name_(std::move(name)) {}

    const std::string& Name() const override { return name_; }
    bool Open() override;
    bool Send(uint32_t word) override;
    bool Reset() override;
    void Close() override { open_ = false; }

    bool IsOpen() const { return open_; }
    // Stops working as an opened device can (a synthesizer whose start failed): closed, and the
    // failure reported.
    void Fail() {
        open_ = false;
        ReportFailure();
    }
    // Goes away after it played, as a device whose server stopped: closed, and the loss reported.
    void Lose() {
        open_ = false;
        ReportLoss();
    }
    // With startsLater, an open device plays only once Start() says so, as the synthesizer does
    // when its start in the background has succeeded.
    bool Started() const override { return !startsLater || started_; }
    void Start() {
        started_ = true;
        ReportStarted();
    }
    bool startsLater = false;
    // Every message received while open, resets included as their 32 messages.
    std::vector<uint32_t> messages;
    int resets = 0;
    int opens = 0;
    // Makes Open fail, as a busy device does.
    bool refuseOpen = false;
    // Called after each message is kept (tests use it to act "during" a send).
    std::function<void(uint32_t)> onSend;

  private:
    std::string name_;
    bool open_ = false;
    bool started_ = false;
};

}  // namespace vornic::midi
