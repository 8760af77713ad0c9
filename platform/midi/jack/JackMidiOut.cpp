#include "platform/midi/jack/JackMidiOut.h"

#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/logging/Log.h"
#include "platform/midi/jack/JackPortPart.h"
#include "platform/midi/jack/NoteQueue.h"

namespace vornic::midi {

namespace {

// Program change and channel pressure carry one data byte, the other channel messages two.
size_t MessageSize(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

}  // namespace

// The part the process callback runs, shared with the JACK thread, which registers its port and
// lets it go.
class JackMidiOut::Port final : public JackPortPart {
  public:
    struct Event {
        jack_nframes_t time;  // the frame it was sent at
        uint32_t word;
    };

    using JackPortPart::JackPortPart;

    // JACK's process thread. A message stamped in the period before this one goes out at its
    // own place in this period; one stamped in this period waits for the next. Messages go out
    // in the order they were sent, each no earlier than the one before.
    void Process(jack_nframes_t frames, jack_nframes_t start) override {
        jack_port_t* own = port.load(std::memory_order_acquire);
        if (!own) return;  // not registered yet: what was sent waits for it
        void* buffer = jack_port_get_buffer(own, frames);
        jack_midi_clear_buffer(buffer);
        const jack_nframes_t previous = start - frames;
        jack_nframes_t lastOffset = 0;
        while (const Event* event = queue.Front()) {
            // A stamp beyond this period comes from an estimate that ran ahead while a period
            // was late: it is due now, like a stamp of the period before.
            const int32_t age = static_cast<int32_t>(event->time - start);
            if (age >= 0 && age < static_cast<int32_t>(frames)) break;
            // Late (the window's thread was held up): at the start, in order.
            const int32_t at = static_cast<int32_t>(event->time - previous);
            const auto offset = std::max<jack_nframes_t>(
                lastOffset, static_cast<jack_nframes_t>(std::clamp<int32_t>(at, 0, frames - 1)));
            const jack_midi_data_t bytes[3] = {
                static_cast<jack_midi_data_t>(event->word & 0xFF),
                static_cast<jack_midi_data_t>((event->word >> 8) & 0x7F),
                static_cast<jack_midi_data_t>((event->word >> 16) & 0x7F)};
            // A full buffer keeps the rest for the next period.
            if (jack_midi_event_write(buffer, offset, bytes, MessageSize(bytes[0])) != 0) break;
            lastOffset = offset;
            queue.PopFront();
        }
    }

    // The JACK thread: until what was sent has gone out to the ports connected to ours. The
    // callback takes it within a period or two, the period after hands it on. A server that
    // stops, or hangs, does not hold the close up for long.
    void WaitUntilSent() const {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(1);
        auto waitUntil = [&](auto done) {
            while (!done() && client->Alive() && steady_clock::now() < deadline)
                std::this_thread::sleep_for(milliseconds(1));
        };
        waitUntil([this] { return queue.Empty(); });
        const uint64_t period = client->Times().periods;
        waitUntil([&] { return client->Times().periods > period + 1; });
    }

    NoteQueue<Event> queue{4096};
};

JackMidiOut::JackMidiOut() : link_(std::make_shared<JackMidiOut*>(this)) {}

JackMidiOut::~JackMidiOut() {
    Close();
    *link_ = nullptr;
}

bool JackMidiOut::Open() {
    if (port_) return false;
    auto client = jack::JackClient::Acquire();
    if (!client) return false;
    auto port = std::make_shared<Port>(client);
    if (!client->Attach(*port)) {
        qCWarning(lcMidi, "the JACK client has no room for one more port");
        return false;
    }
    port_ = port;
    overflowTold_ = false;
    stopListener_ = client->WhenServerStops([this] { ServerStopped(); });
    JackPortPart::Register<Port>(port, kPortName, JackPortIsOutput,
                                 [link = link_](const std::shared_ptr<Port>& registered, bool ok) {
                                     JackMidiOut* self = *link;
                                     if (!self || self->port_ != registered) return;
                                     // A server that stopped meanwhile has failed the device
                                     // already.
                                     if (!ok && registered->client->Alive())
                                         return self->ReportFailure();
                                     if (!ok) return;
                                     qCInfo(lcMidi, "JACK MIDI output %s",
                                            self->PortName().c_str());
                                     self->ReportStarted();
                                 });
    return true;
}

bool JackMidiOut::Started() const {
    return port_ && port_->port.load(std::memory_order_acquire);
}

std::string JackMidiOut::PortName() const {
    return port_ ? port_->Name() : std::string();
}

std::shared_ptr<jack::JackClient> JackMidiOut::Client() const {
    return port_ ? port_->client : nullptr;
}

bool JackMidiOut::Send(uint32_t word) {
    if (!port_ || !port_->client->Alive()) return false;
    if (!port_->queue.Push({port_->client->Now(), word})) {
        if (!overflowTold_)
            qCWarning(lcMidi, "the JACK MIDI output takes no more messages: they are lost");
        overflowTold_ = true;
        return false;
    }
    overflowTold_ = false;
    return true;
}

void JackMidiOut::ServerStopped() {
    qCInfo(lcMidi, "nothing more goes out on %s", PortName().c_str());
    ReportLoss();
}

void JackMidiOut::Close() {
    if (!port_) return;
    port_->client->Forget(stopListener_);
    JackPortPart::LetGo<Port>(std::move(port_), [](Port& port) {
        if (port.client->Alive()) port.WaitUntilSent();
    });
    port_.reset();
}

}  // namespace vornic::midi
