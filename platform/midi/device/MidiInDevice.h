#pragma once
// One MIDI input: the JACK MIDI input port, an ALSA sequencer source (or Vornic's own ALSA input
// port), or the device the tests play into. MidiSystem lists them and makes the one chosen.
//
// What comes in reaches the receiver on the thread that opened the device, in the order it came
// in, as channel messages packed as MidiOutDevice::Send takes them (status byte lowest, then the
// data bytes). System messages (clock, start and stop, system exclusive, ...) are dropped where
// they arrive: nothing the player does uses them.

#include <cstdint>
#include <functional>
#include <string>

namespace vornic::midi {

class MidiInDevice {
  public:
    // How an input lost what played into it.
    enum class Loss {
        Disconnected,  // a connection to it was removed: its notes will get no note off
        Gone,          // the input stopped for good (its server stopped, its source vanished)
    };

    virtual ~MidiInDevice() = default;

    // The name the input list and the stored choice use.
    virtual const std::string& Name() const = 0;
    // Starts listening; false when the input cannot be used now.
    virtual bool Open() = 0;
    virtual void Close() = 0;

    void SetReceiver(std::function<void(uint32_t word)> receiver) {
        receiver_ = std::move(receiver);
    }
    // Called on the opening thread, after everything that came in before it was handed on.
    void SetLossHandler(std::function<void(Loss)> handler) { lossHandler_ = std::move(handler); }

  protected:
    void Deliver(uint32_t word) const {
        if (receiver_) receiver_(word);
    }
    void ReportLoss(Loss loss) const {
        // A copy: the handler may replace itself, or close the device.
        if (auto handler = lossHandler_) handler(loss);
    }

  private:
    std::function<void(uint32_t)> receiver_;
    std::function<void(Loss)> lossHandler_;
};

// Whether the bytes of one incoming message are a channel message: status 0x80-0xEF followed by
// its data bytes (one for program change and channel pressure, two for the others), each 0-127.
bool IsChannelMessage(const uint8_t* bytes, size_t size);
// Those bytes packed into one word.
uint32_t PackMessage(const uint8_t* bytes, size_t size);

}  // namespace vornic::midi
