/*
 * Records a sound source into a 16-bit stereo WAV file at the pace of real time, as if the file
 * were a sound device. Start opens the file, writes a header for no data and launches a thread;
 * that thread renders a period, converts it, appends it and then updates the sizes in the header.
 * The gate decides between rendering and silence, and Wake changes it from outside the thread.
 * Stop ends the thread before it closes the file, since the thread writes to it until then.
 */
#include "platform/audio/WavFileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace vornic::audio {

namespace {

constexpr int kChannels = 2;
constexpr int kHeaderBytes = 44;

void Put16(uint8_t* at, uint16_t v) {
    at[0] = v & 0xFF;
    at[1] = v >> 8;
}
// Lowest byte first, as WAV requires: 48000 is 0xBB80 and becomes 80 BB 00 00.
void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = (v >> (8 * i)) & 0xFF;
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t rate, uint32_t dataBytes) {
    std::array<uint8_t, kHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the data.
    Put32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    Put32(h.data() + 16, 16);
    Put16(h.data() + 20, 1);  // PCM
    Put16(h.data() + 22, kChannels);
    Put32(h.data() + 24, rate);
    // Bytes per second: 48000 Hz with two channels of 2 bytes gives 192000.
    Put32(h.data() + 28, rate * kChannels * 2);
    Put16(h.data() + 32, kChannels * 2);
    Put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    Put32(h.data() + 40, dataBytes);
    return h;
}

// Goes on after a short write: if 60 of 100 bytes go out at offset 44, the other 40 follow at 104.
// An interrupted call is repeated. On false, part of the data may already be in the file.
bool WriteAll(int fd, const void* data, size_t size, off_t at) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, p, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, size -= static_cast<size_t>(n), at += n;
    }
    return true;
}

class WavFileStream final : public AudioStream {
  public:
    explicit WavFileStream(StreamSettings settings)
        : settings_(std::move(settings)),
          gate_(static_cast<int>(settings_.sleepAfterSeconds * settings_.sampleRate)) {}
    ~WavFileStream() override { Stop(); }

    bool Start(RenderSource& source, std::string& problem) override {
        const std::filesystem::path file = settings_.device.empty()
                                               ? std::filesystem::path("vornic.wav")
                                               : std::filesystem::path(settings_.device);
        // O_TRUNC empties a file that already exists.
        fd_ = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            problem = "cannot write " + file.string() + " (" + std::strerror(errno) + ")";
            return false;
        }
        const auto header = Header(Rate(), 0);
        if (!WriteAll(fd_, header.data(), header.size(), 0)) {
            // The message is built before close, which could change errno.
            problem = "cannot write " + file.string() + " (" + std::strerror(errno) + ")";
            close(fd_);
            fd_ = -1;
            return false;
        }
        // Run reads the source, the gate and running_, so all three are set before the thread
        // starts.
        source_ = &source;
        gate_.Sleep();
        running_ = true;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    // The thread sees the flag only after its sleep, so the join can take about a period. Calling
    // it again, or without a successful Start, does nothing more.
    void Stop() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    void Wake() override {
        if (gate_.Wake()) gate_.Awaken();
    }
    bool Asleep() const override { return gate_.Asleep(); }

  private:
    uint32_t Rate() const { return static_cast<uint32_t>(settings_.sampleRate); }

    // One period at a time, each at its time: silence while asleep, rendered sound otherwise.
    void Run() {
        // At least one frame, so the period is never zero and the loop cannot spin. 480 frames at
        // 48000 Hz last 10 ms.
        const int frames = std::max(1, settings_.periodFrames);
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(frames / settings_.sampleRate));
        std::vector<float> sound(static_cast<size_t>(frames) * kChannels);
        std::vector<int16_t> pcm(sound.size());
        uint32_t dataBytes = 0;
        auto next = std::chrono::steady_clock::now();
        while (running_) {
            if (gate_.Asleep()) {
                // Silence is written too, so the file keeps its timing through the pauses.
                std::fill(sound.begin(), sound.end(), 0.0f);
            } else {
                const uint64_t ticket = gate_.Ticket();
                const bool sounding = source_->Render(sound.data(), sound.data() + 1, 2, frames);
                gate_.Rendered(ticket, sounding, frames);
            }
            // Clamping comes first, as a louder sample would not fit 16 bits. 0.5 becomes 16384
            // and -1 becomes -32767.
            for (size_t i = 0; i < sound.size(); ++i)
                pcm[i] =
                    static_cast<int16_t>(std::lround(std::clamp(sound[i], -1.0f, 1.0f) * 32767.0f));
            const size_t bytes = pcm.size() * sizeof(int16_t);
            // A WAV file ends at 4 GB; past that the stream plays on into nothing.
            if (dataBytes <= UINT32_MAX - kHeaderBytes - bytes &&
                WriteAll(fd_, pcm.data(), bytes, kHeaderBytes + off_t(dataBytes))) {
                dataBytes += static_cast<uint32_t>(bytes);
                // The sizes follow the data, so the header does not promise sound that is not
                // there yet, and the file can be read after each period.
                const auto header = Header(Rate(), dataBytes);
                WriteAll(fd_, header.data() + 4, 4, 4);
                WriteAll(fd_, header.data() + 40, 4, 40);
            }
            // Counted from the last due time and not from now, so rendering time does not add up:
            // after 3 ms of work in a 10 ms period it sleeps for 7. A delay of up to a second is
            // made up by periods without sleep.
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now - std::chrono::seconds(1)) next = now;  // fell far behind: no rush
            std::this_thread::sleep_until(next);
        }
    }

    const StreamSettings settings_;
    IdleGate gate_;
    RenderSource* source_ = nullptr;
    int fd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioStream> MakeWavFileStream(const StreamSettings& settings) {
    return std::make_unique<WavFileStream>(settings);
}

}  // namespace vornic::audio
