#include "platform/midi/jack/JackMidiIn.h"

#include <jack/midiport.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/logging/Log.h"
#include "platform/midi/jack/JackMidiOut.h"

namespace vornic::midi {

JackMidiIn::JackMidiIn() : name_(kJackMidiName) {}

JackMidiIn::~JackMidiIn() {
    Close();
}

bool JackMidiIn::Open() {
    if (client_) return false;
    auto client = jack::JackClient::Acquire();
    if (!client) return false;
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcMidi, "no eventfd for the JACK MIDI input");
        return false;
    }
    jack_port_t* port =
        jack_port_register(client->Handle(), kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port) {
        qCWarning(lcMidi, "the JACK server refused the port %s:%s", client->Name().c_str(),
                  kPortName);
        ::close(fd);
        return false;
    }
    client_ = std::move(client);
    port_ = port;
    wakeFd_ = fd;
    wake_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
    QObject::connect(wake_.get(), &QSocketNotifier::activated, [this] { HandOn(); });
    stopListener_ = client_->WhenServerStops([this] { ServerStopped(); });
    connectListener_ = client_->WhenConnectionsChange(
        [this](jack_port_id_t a, jack_port_id_t b, bool made) { ConnectionChanged(a, b, made); });
    client_->Attach(*this);
    qCInfo(lcMidi, "JACK MIDI input %s", PortName().c_str());
    return true;
}

std::string JackMidiIn::PortName() const {
    return port_ ? jack_port_name(port_) : std::string();
}

// JACK's process thread.
void JackMidiIn::Process(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    const jack_nframes_t start = jack_last_frame_time(client_->Handle());
    const uint32_t count = jack_midi_get_event_count(buffer);
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        if (!IsChannelMessage(event.buffer, event.size)) continue;
        if (queue_.Push({start + event.time, PackMessage(event.buffer, event.size)}))
            any = true;
        else
            dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    if (any) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

void JackMidiIn::HandOn() {
    if (!client_) return;
    uint64_t wakes;
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakes, sizeof wakes);
    // The receiver may close the input: the client stays while this runs.
    const auto client = client_;
    Event event;
    while (client_ && queue_.Pop(event)) {
        jack::JackClient::EventTime time(*client, event.time);
        Deliver(event.word);
    }
    if (const uint32_t dropped = dropped_.exchange(0); dropped > 0)
        qCWarning(lcMidi, "the JACK MIDI input came too fast: %u messages were dropped", dropped);
}

void JackMidiIn::ConnectionChanged(jack_port_id_t a, jack_port_id_t b, bool made) {
    if (made || !port_) return;
    jack_client_t* handle = client_->Handle();
    if (jack_port_by_id(handle, a) != port_ && jack_port_by_id(handle, b) != port_) return;
    qCInfo(lcMidi, "a connection to %s was removed", PortName().c_str());
    HandOn();
    if (client_) ReportLoss(Loss::Disconnected);
}

void JackMidiIn::ServerStopped() {
    HandOn();
    if (client_) ReportLoss(Loss::Gone);
}

void JackMidiIn::Close() {
    if (!client_) return;
    client_->Forget(stopListener_);
    client_->Forget(connectListener_);
    client_->Detach(*this);
    // A client whose server stopped has no ports to give back.
    if (client_->Alive()) jack_port_unregister(client_->Handle(), port_);
    port_ = nullptr;
    client_.reset();
    wake_.reset();
    ::close(wakeFd_);
    wakeFd_ = -1;
    for (Event dropped; queue_.Pop(dropped);) {
    }
    dropped_ = 0;
}

}  // namespace vornic::midi
