#include "platform/midi/file/MidiFileOut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vornic::midi {

namespace {

constexpr uint64_t kTrackLengthOffset = 18;  // "MThd", 6, format, tracks, division, "MTrk"
constexpr uint64_t kTrackDataOffset = 22;
// The header of every recording: format 0, one track, 1000 ticks per quarter note.
constexpr std::array<uint8_t, 18> kHeader = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                             0,   0,   1,   0x03, 0xE8, 'M', 'T', 'r', 'k'};
constexpr std::array<uint8_t, 7> kTempo = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
constexpr std::array<uint8_t, 4> kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};
// What an End of Track that is no longer the last event becomes: an empty text event.
constexpr std::array<uint8_t, 4> kNothing = {0x00, 0xFF, 0x01, 0x00};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A variable-length quantity: seven bits a byte, most significant first.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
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

// Where a recording's track ends, where its End of Track starts, and the End of Track events
// left inside the track by an append that was cut off.
struct Layout {
    uint64_t end = 0;
    uint64_t endOfTrack = 0;
    std::vector<uint64_t> innerEnds;
};

bool ReadVarLen(const std::vector<uint8_t>& b, uint64_t& at, uint64_t end, uint64_t& value) {
    value = 0;
    for (int n = 0; n < 4; ++n) {
        if (at >= end) return false;
        const uint8_t byte = b[at++];
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

bool IsEndOfTrack(const std::vector<uint8_t>& b, uint64_t at) {
    return at + kEndOfTrack.size() <= b.size() &&
           std::equal(kEndOfTrack.begin(), kEndOfTrack.end(), b.begin() + static_cast<long>(at));
}

// The layout of a recording as this recorder writes it; nothing for any other file, whatever
// its bytes (a damaged or foreign file is never added to).
std::optional<Layout> ReadLayout(const std::vector<uint8_t>& b) {
    if (b.size() < kTrackDataOffset || !std::equal(kHeader.begin(), kHeader.end(), b.begin()))
        return std::nullopt;
    uint64_t length = 0;
    for (uint64_t i = kTrackLengthOffset; i < kTrackDataOffset; ++i) length = length << 8 | b[i];
    Layout layout;
    layout.end = kTrackDataOffset + length;
    if (layout.end > b.size()) return std::nullopt;
    uint64_t at = kTrackDataOffset;
    uint8_t running = 0;
    bool ended = false;
    while (at < layout.end) {
        const uint64_t start = at;
        uint64_t delta = 0;
        if (!ReadVarLen(b, at, layout.end, delta) || at >= layout.end) return std::nullopt;
        uint8_t status = b[at];
        if (status & 0x80)
            ++at;
        else if (running)
            status = running;
        else
            return std::nullopt;
        if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            running = 0;
            const bool meta = status == 0xFF;
            if (meta && at >= layout.end) return std::nullopt;
            const uint8_t type = meta ? b[at++] : 0;
            uint64_t size = 0;
            if (!ReadVarLen(b, at, layout.end, size) || size > layout.end - at) return std::nullopt;
            at += size;
            if (meta && type == 0x2F) {
                // Only this recorder's own End of Track: four bytes, no time of its own.
                if (at - start != kEndOfTrack.size() || !IsEndOfTrack(b, start))
                    return std::nullopt;
                if (at == layout.end) {
                    layout.endOfTrack = start;
                    ended = true;
                } else {
                    layout.innerEnds.push_back(start);
                }
            }
        } else if (status >= 0xF0) {
            return std::nullopt;
        } else {
            running = status;
            const int data = DataBytes(status);
            if (static_cast<uint64_t>(data) > layout.end - at) return std::nullopt;
            for (int i = 0; i < data; ++i)
                if (b[at++] & 0x80) return std::nullopt;
        }
    }
    if (!ended) return std::nullopt;
    return layout;
}

// Why the file at `file` is no place for a recording, before it is opened; empty when it may
// be one (missing, or a regular file).
std::string KindProblem(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is a device, not a file";
    return {};
}

}  // namespace

std::filesystem::path MidiFileOut::PathFromName(std::string_view name) {
    if (!name.starts_with(kMidiFilePrefix)) return {};
    std::filesystem::path path(name.substr(kMidiFilePrefix.size()));
    if (!path.is_absolute()) return {};
    return path;
}

std::string MidiFileOut::WriteProblem(const std::filesystem::path& file) {
    if (std::string problem = KindProblem(file); !problem.empty()) return problem;
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

MidiFileOut::MidiFileOut(std::filesystem::path file, Existing existing, Clock clock)
    : file_(std::move(file)),
      name_(std::string(kMidiFilePrefix) + file_.string()),
      existing_(existing),
      clock_(std::move(clock)) {}

MidiFileOut::~MidiFileOut() {
    Close();
}

bool MidiFileOut::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool MidiFileOut::Fail(std::string problem) {
    problem_ = std::move(problem);
    Close();
    return false;
}

bool MidiFileOut::Open() {
    if (fd_ >= 0) return false;
    problem_.clear();
    // Looked at before the open: opening a device can do something of its own.
    if (std::string problem = KindProblem(file_); !problem.empty()) return Fail(problem);
    const int access = existing_ == Existing::Continue ? O_RDWR : O_WRONLY;
    fd_ = ::open(file_.c_str(), access | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd_ < 0) return Fail(std::strerror(errno));
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return Fail("it is a device, not a file");
    const bool ready = existing_ == Existing::Continue && st.st_size > 0
                           ? Continue(static_cast<uint64_t>(st.st_size))
                           : Begin();
    if (!ready) return false;
    start_ = clock_();
    lastTick_ = 0;
    return true;
}

// An empty recording over whatever the file held: the new head goes over the old bytes first,
// then the file is cut after it, so what lies beyond the track is never read in between.
bool MidiFileOut::Begin() {
    std::vector<uint8_t> head(kHeader.begin(), kHeader.end());
    PutBigEndian(head, kTempo.size() + kEndOfTrack.size(), 4);
    head.insert(head.end(), kTempo.begin(), kTempo.end());
    endOfTrack_ = head.size();
    head.insert(head.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    if (!WriteAt(0, head.data(), head.size()) || ftruncate(fd_, static_cast<off_t>(head.size())))
        return Fail(std::strerror(errno));
    return true;
}

// Carries on after the last message of the recording the file holds. What an append that was
// cut off left behind is tidied first: bytes beyond the track go, and an End of Track inside
// it becomes an empty text event, so readers that stop at the first one read it all.
bool MidiFileOut::Continue(uint64_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint64_t at = 0; at < size;) {
        const ssize_t n = pread(fd_, bytes.data() + at, size - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? std::strerror(errno) : "it shrank while it was read");
        at += static_cast<uint64_t>(n);
    }
    const auto layout = ReadLayout(bytes);
    if (!layout)
        return Fail(
            "it holds something other than a recording of this program; it is left as it is");
    if (size > layout->end && ftruncate(fd_, static_cast<off_t>(layout->end)))
        return Fail(std::strerror(errno));
    for (uint64_t inner : layout->innerEnds)
        if (!WriteAt(inner, kNothing.data(), kNothing.size())) return Fail(std::strerror(errno));
    endOfTrack_ = layout->endOfTrack;
    return true;
}

bool MidiFileOut::Send(uint32_t word) {
    if (fd_ < 0) return false;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - start_);
    const uint64_t tick = elapsed.count() > 0 ? static_cast<uint64_t>(elapsed.count()) : 0;
    const uint64_t delta = tick > lastTick_ ? tick - lastTick_ : 0;

    std::vector<uint8_t> event;
    PutVarLen(event, static_cast<uint32_t>(std::min<uint64_t>(delta, 0x0FFFFFFF)));
    const uint8_t status = word & 0xFF;
    event.push_back(status);
    event.push_back((word >> 8) & 0x7F);
    if (DataBytes(status) == 2) event.push_back((word >> 16) & 0x7F);
    if (!Append(event)) return false;
    lastTick_ = std::max(lastTick_, tick);
    return true;
}

// Three writes, each leaving a file that reads whole:
// 1. the event (unless it replaces the old End of Track itself) and a new End of Track go after
//    the old End of Track, beyond the track's length, where no reader looks;
// 2. the length takes them in: the old End of Track stands inside the track, where a reader
//    either stops (having read all that came before) or reads on;
// 3. the old End of Track becomes the event, when it is four bytes like the End of Track, or
//    else an empty text event.
bool MidiFileOut::Append(const std::vector<uint8_t>& event) {
    const bool inPlace = event.size() == kEndOfTrack.size();
    std::vector<uint8_t> tail;
    if (!inPlace) tail = event;
    tail.insert(tail.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    const uint64_t after = endOfTrack_ + kEndOfTrack.size();
    if (!WriteAt(after, tail.data(), tail.size())) return false;

    const uint64_t newEnd = after + tail.size() - kEndOfTrack.size();
    std::vector<uint8_t> length;
    PutBigEndian(length, static_cast<uint32_t>(newEnd + kEndOfTrack.size() - kTrackDataOffset), 4);
    if (!WriteAt(kTrackLengthOffset, length.data(), length.size())) return false;

    const uint64_t old = endOfTrack_;
    endOfTrack_ = newEnd;
    const uint8_t* over = inPlace ? event.data() : kNothing.data();
    return WriteAt(old, over, kEndOfTrack.size());
}

void MidiFileOut::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace vornic::midi
