/*
 * Carries channel messages from JACK's process thread to the receiver on the window's thread.
 * Process queues them and writes to an eventfd, a notifier on that eventfd calls HandOn, and
 * HandOn pops the queue and delivers. The two sides meet in a shared Port object, which owns the
 * queue, the eventfd and the count of drops. Both ways of ending by a loss empty the queue before
 * they report it.
 */
#include "platform/midi/jack/JackMidiIn.h"

#include <jack/midiport.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <atomic>

#include "platform/logging/Log.h"
#include "platform/midi/jack/JackMidiOut.h"
#include "platform/midi/jack/JackPortPart.h"
#include "platform/midi/jack/NoteQueue.h"

namespace vornic::midi {

// The part the process callback runs, shared with the JACK thread, which registers its port and
// lets it go.
class JackMidiIn::Port final : public JackPortPart {
  public:
    struct Event {
        jack_nframes_t time;  // the frame it came at
        uint32_t word;
    };

    Port(std::shared_ptr<jack::JackClient> c, int fd) : JackPortPart(std::move(c)), wakeFd(fd) {}
    ~Port() override { ::close(wakeFd); }

    // JACK's process thread.
    void Process(jack_nframes_t frames, jack_nframes_t start) override {
        jack_port_t* own = port.load(std::memory_order_acquire);
        if (!own) return;
        void* buffer = jack_port_get_buffer(own, frames);
        const uint32_t count = jack_midi_get_event_count(buffer);
        bool any = false;
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0) continue;
            if (!IsChannelMessage(event.buffer, event.size)) continue;
            // The event's time counts from the start of this period, so a period starting at frame
            // 48000 and an event at 17 give 48017.
            if (queue.Push({start + event.time, PackMessage(event.buffer, event.size)}))
                any = true;
            else
                dropped.fetch_add(1, std::memory_order_relaxed);
        }
        // One write wakes the reader for the whole period, however many events it held. The write
        // can go unchecked: the eventfd refuses it only when its counter is full, and then it is
        // readable anyway.
        if (any) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
    }

    const int wakeFd;
    NoteQueue<Event> queue{4096};
    std::atomic<uint32_t> dropped{0};
};

JackMidiIn::JackMidiIn() : name_(kJackMidiName), link_(std::make_shared<JackMidiIn*>(this)) {}

// The registration callback holds its own copy of link_ and can outlive this object; the null left
// in it tells the callback to do nothing.
JackMidiIn::~JackMidiIn() {
    Close();
    *link_ = nullptr;
}

bool JackMidiIn::Open() {
    if (port_) return false;
    auto client = jack::JackClient::Acquire();
    if (!client) return false;
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcMidi, "no eventfd for the JACK MIDI input");
        return false;
    }
    auto port = std::make_shared<Port>(client, fd);
    // The Port owns fd by now and closes it when it is destroyed, so this failure needs no close
    // of its own.
    if (!client->Attach(*port)) {
        qCWarning(lcMidi, "the JACK client has no room for one more port");
        return false;
    }
    // Set before Register, whose callback compares port_ with the port it was given to ignore news
    // of one closed or replaced since.
    port_ = port;
    connections_ = 0;
    wake_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(wake_.get(), &QSocketNotifier::activated, [this] { HandOn(); });
    stopListener_ = client->WhenServerStops([this] { ServerStopped(); });
    connectListener_ =
        client->WhenConnectionsChange([this](const std::string& own, const std::string&,
                                             bool made) { ConnectionChanged(own, made); });
    JackPortPart::Register<Port>(port, kPortName, JackPortIsInput,
                                 [link = link_](const std::shared_ptr<Port>& registered, bool ok) {
                                     JackMidiIn* self = *link;
                                     if (!self || self->port_ != registered) return;
                                     // A server that stopped meanwhile has ended the input already.
                                     if (!ok && registered->client->Alive())
                                         return self->ReportLoss(Loss::Gone);
                                     if (!ok) return;
                                     qCInfo(lcMidi, "JACK MIDI input %s", self->PortName().c_str());
                                 });
    return true;
}

std::string JackMidiIn::PortName() const {
    return port_ ? port_->Name() : std::string();
}

void JackMidiIn::HandOn() {
    if (!port_) return;
    uint64_t wakes;
    // Emptying the counter before the queue keeps wake-ups from being lost: a message pushed after
    // this read writes again. With nothing to read, as when a loss calls this, the non-blocking
    // read returns at once.
    [[maybe_unused]] const ssize_t read = ::read(port_->wakeFd, &wakes, sizeof wakes);
    // The receiver may close the input: the port stays while this runs.
    const auto port = port_;
    Port::Event event;
    while (port_ && port->queue.Pop(event)) {
        jack::JackClient::EventTime time(*port->client, event.time);
        Deliver(event.word);
    }
    if (const uint32_t dropped = port->dropped.exchange(0); dropped > 0)
        qCWarning(lcMidi, "the JACK MIDI input came too fast: %u messages were dropped", dropped);
}

// Counted from the news: the connections the port had when it came (remembered ones, made on
// the JACK thread) arrive as news too.
void JackMidiIn::ConnectionChanged(const std::string& own, bool made) {
    if (!port_ || own != PortName()) return;
    if (made) {
        ++connections_;
        return;
    }
    // With two connections, the first removal leaves 1 and the input goes on; the second leaves 0
    // and ends in the loss.
    connections_ = std::max(connections_ - 1, 0);
    if (connections_ > 0) return;
    qCInfo(lcMidi, "the last connection to %s was removed", own.c_str());
    HandOn();
    // Delivering may have closed the input, so port_ is checked again.
    if (port_) ReportLoss(Loss::Disconnected);
}

void JackMidiIn::ServerStopped() {
    HandOn();
    if (port_) ReportLoss(Loss::Gone);
}

void JackMidiIn::Close() {
    if (!port_) return;
    port_->client->Forget(stopListener_);
    port_->client->Forget(connectListener_);
    // The notifier goes before the port, whose destructor closes the descriptor it watches; the
    // listeners go first of all, as the client is reached through port_.
    wake_.reset();
    JackPortPart::LetGo<Port>(std::move(port_));
    port_.reset();
}

}  // namespace vornic::midi
