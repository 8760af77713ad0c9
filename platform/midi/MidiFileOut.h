#pragma once
// The MIDI file recorder: every message goes, as it is sent, into a Standard MIDI File of
// format 0 with 1000 ticks per quarter note and a tempo of 1,000,000 µs per quarter, so one
// tick is one millisecond since the device was opened. The track length and the End of Track
// event are rewritten after each message: a recording cut off by a killed program still reads.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/midi/MidiOutDevice.h"

namespace vornic::midi {

// Device names of the recorder start with this, followed by an absolute path.
inline constexpr std::string_view kMidiFilePrefix = "MIDI File: ";

class MidiFileOut : public MidiOutDevice {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The path of a device name "MIDI File: /absolute/path.mid"; empty when the name is not
    // one of a recorder or the path is not absolute.
    static std::filesystem::path PathFromName(std::string_view name);

    explicit MidiFileOut(std::filesystem::path file, Clock clock = &std::chrono::steady_clock::now);
    ~MidiFileOut() override;

    const std::string& Name() const override { return name_; }
    // Creates (or empties) the file and writes an empty, valid recording.
    bool Open() override;
    bool Send(uint32_t word) override;
    void Close() override;

  private:
    bool WriteAt(uint64_t offset, const uint8_t* data, size_t size);

    std::filesystem::path file_;
    std::string name_;
    Clock clock_;
    int fd_ = -1;
    std::chrono::steady_clock::time_point start_;
    uint64_t lastTick_ = 0;
    uint64_t endOfTrack_ = 0;  // where the End of Track event starts
};

}  // namespace vornic::midi
