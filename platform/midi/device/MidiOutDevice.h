#pragma once
// One MIDI output device: the built-in synthesizer, an ALSA sequencer port, the JACK MIDI port,
// the MIDI file recorder or the in-memory device of the tests. MidiSystem lists them, opens one
// for the program and checks every message before it reaches a device.

#include <cstdint>
#include <functional>
#include <string>

namespace vornic::midi {

class MidiOutDevice {
  public:
    virtual ~MidiOutDevice() = default;

    // The name the device list and the mapper's "CurrentInstrument" value use.
    virtual const std::string& Name() const = 0;
    // Prepares the device for output; false when it cannot be used now.
    virtual bool Open() = 0;
    // One channel message, status byte lowest, then the two data bytes. MidiSystem only passes
    // well-formed messages (status 0x80-0xEF, data bytes 0-127).
    virtual bool Send(uint32_t word) = 0;
    // Sustain off (controller 64) and all notes off (controller 123) on every channel, in
    // channel order. A device that can also cut its sounding voices does so as well.
    virtual bool Reset();
    virtual void Close() = 0;

    // Called when the device stops working after Open succeeded (the built-in synthesizer whose
    // start on its worker failed, the JACK server that stopped), on the thread that opened it.
    void SetFailureHandler(std::function<void()> handler) { failureHandler_ = std::move(handler); }
    // The failure came after the device had played (its server went away), not from its start.
    bool Lost() const { return lost_; }

    // Whether the device plays what it is sent. One that starts in the background after Open
    // (the built-in synthesizer) says false until its start has succeeded, then calls the
    // started handler, on the thread that opened it.
    virtual bool Started() const { return true; }
    void SetStartedHandler(std::function<void()> handler) { startedHandler_ = std::move(handler); }

  protected:
    void ReportFailure() const {
        // A copy: the handler may replace itself.
        if (auto handler = failureHandler_) handler();
    }
    void ReportLoss() {
        lost_ = true;
        ReportFailure();
    }
    void ReportStarted() const {
        if (auto handler = startedHandler_) handler();
    }

  private:
    std::function<void()> failureHandler_;
    bool lost_ = false;
    std::function<void()> startedHandler_;
};

// The 32 messages of a reset, in the order they are sent.
inline constexpr int kResetMessageCount = 32;
uint32_t ResetMessage(int index);

}  // namespace vornic::midi
