/*
 * Records channel messages into a one-track MIDI file that is whole on disk after each successful
 * call. Opening writes the header, a tempo event and an End of Track, and takes the start time
 * from the clock. Each send turns the time since then into a delta and puts its event where the
 * End of Track stood. The position of that End of Track and the tick of the last message carry
 * over from one send to the next.
 */
#include "platform/midi/MidiFileOut.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace vornic::midi {

namespace {

constexpr uint64_t kTrackLengthOffset = 18;  // "MThd", 6, format, tracks, division, "MTrk"
constexpr uint64_t kTrackDataOffset = 22;
constexpr std::array<uint8_t, 4> kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A variable-length quantity: seven bits a byte, most significant first.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
    // Five groups of seven bits hold a full 32-bit value. 1500 splits into 0x5C and 0x0B and goes
    // out as 0x8B 0x5C; zero still gives one byte, because the loop runs once before its test.
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

// Data bytes that follow a status byte of a channel message.
int DataBytes(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

std::filesystem::path MidiFileOut::PathFromName(std::string_view name) {
    if (!name.starts_with(kMidiFilePrefix)) return {};
    std::filesystem::path path(name.substr(kMidiFilePrefix.size()));
    if (!path.is_absolute()) return {};
    return path;
}

MidiFileOut::MidiFileOut(std::filesystem::path file, Clock clock)
    : file_(std::move(file)),
      name_(std::string(kMidiFilePrefix) + file_.string()),
      clock_(std::move(clock)) {}

MidiFileOut::~MidiFileOut() {
    Close();
}

bool MidiFileOut::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
    // pwrite may take fewer bytes than asked, so the rest is written from where it stopped.
    while (size > 0) {
        const ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(offset));
        if (n < 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool MidiFileOut::Open() {
    // A second open is refused before O_TRUNC could empty the recording in progress.
    if (fd_ >= 0) return false;
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;

    std::vector<uint8_t> head = {'M', 'T', 'h', 'd'};
    PutBigEndian(head, 6, 4);
    PutBigEndian(head, 0, 2);     // format 0
    PutBigEndian(head, 1, 2);     // one track
    PutBigEndian(head, 1000, 2);  // ticks per quarter note
    head.insert(head.end(), {'M', 'T', 'r', 'k'});
    PutBigEndian(head, 0, 4);                                             // track length, set below
    head.insert(head.end(), {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});  // 1,000,000 µs/quarter
    endOfTrack_ = head.size();
    head.insert(head.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    // The length counts from byte 22, after its own field: 33 bytes in all give 11, the tempo
    // event's 7 and the End of Track's 4.
    const uint32_t length = static_cast<uint32_t>(head.size() - kTrackDataOffset);
    for (int i = 0; i < 4; ++i)
        head[kTrackLengthOffset + i] = static_cast<uint8_t>(length >> (24 - 8 * i));

    if (!WriteAt(0, head.data(), head.size())) {
        Close();
        return false;
    }
    start_ = clock_();
    lastTick_ = 0;
    return true;
}

bool MidiFileOut::Send(uint32_t word) {
    if (fd_ < 0) return false;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - start_);
    const uint64_t tick = elapsed.count() > 0 ? static_cast<uint64_t>(elapsed.count()) : 0;
    // A clock that stands still or steps back gives a delta of 0, never a wrapped one.
    const uint64_t delta = tick > lastTick_ ? tick - lastTick_ : 0;

    std::vector<uint8_t> event;
    PutVarLen(event, static_cast<uint32_t>(std::min<uint64_t>(delta, 0x0FFFFFFF)));
    const uint8_t status = word & 0xFF;
    event.push_back(status);
    event.push_back((word >> 8) & 0x7F);
    if (DataBytes(status) == 2) event.push_back((word >> 16) & 0x7F);
    const uint64_t eventSize = event.size();
    event.insert(event.end(), kEndOfTrack.begin(), kEndOfTrack.end());

    // The event and a new End of Track go over the old one, then the length grows to cover them.
    if (!WriteAt(endOfTrack_, event.data(), event.size())) return false;
    // For a first note after 5 ms the event takes 4 bytes at offset 29, so the length becomes 29 +
    // 4 + 4 - 22 = 15.
    const uint64_t trackLength = endOfTrack_ + eventSize + kEndOfTrack.size() - kTrackDataOffset;
    std::vector<uint8_t> length;
    PutBigEndian(length, static_cast<uint32_t>(trackLength), 4);
    if (!WriteAt(kTrackLengthOffset, length.data(), length.size())) return false;
    // Moved on only after both writes succeeded: after a failed one, the next message goes to the
    // same place with its delta still counted from the last recorded one.
    endOfTrack_ += eventSize;
    lastTick_ = std::max(lastTick_, tick);
    return true;
}

void MidiFileOut::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace vornic::midi
