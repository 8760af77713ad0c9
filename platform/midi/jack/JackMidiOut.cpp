#include "platform/midi/jack/JackMidiOut.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/logging/Log.h"

namespace vornic::midi {

namespace {

// Program change and channel pressure carry one data byte, the other channel messages two.
size_t MessageSize(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

}  // namespace

JackMidiOut::JackMidiOut() = default;

JackMidiOut::~JackMidiOut() {
    Close();
}

bool JackMidiOut::Open() {
    if (client_) return false;
    auto client = jack::JackClient::Acquire();
    if (!client) return false;
    jack_port_t* port = jack_port_register(client->Handle(), kPortName, JACK_DEFAULT_MIDI_TYPE,
                                           JackPortIsOutput, 0);
    if (!port) {
        qCWarning(lcMidi, "the JACK server refused the port %s:%s", client->Name().c_str(),
                  kPortName);
        return false;
    }
    client_ = std::move(client);
    port_ = port;
    overflowTold_ = false;
    stopListener_ = client_->WhenServerStops([this] { ServerStopped(); });
    client_->Attach(*this);
    qCInfo(lcMidi, "JACK MIDI output %s", PortName().c_str());
    return true;
}

std::string JackMidiOut::PortName() const {
    return port_ ? jack_port_name(port_) : std::string();
}

bool JackMidiOut::Send(uint32_t word) {
    if (!client_ || !client_->Alive()) return false;
    if (!queue_.Push({client_->Now(), word})) {
        if (!overflowTold_)
            qCWarning(lcMidi, "the JACK MIDI output takes no more messages: they are lost");
        overflowTold_ = true;
        return false;
    }
    overflowTold_ = false;
    return true;
}

// JACK's process thread. A message stamped in the period before this one goes out at its own
// place in this period; one stamped in this period waits for the next. Messages go out in the
// order they were sent, each no earlier than the one before.
void JackMidiOut::Process(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    const jack_nframes_t start = jack_last_frame_time(client_->Handle());
    const jack_nframes_t previous = start - frames;
    jack_nframes_t lastOffset = 0;
    while (const Event* event = queue_.Front()) {
        // A stamp beyond this period comes from an estimate that ran ahead while a period was
        // late: it is due now, like a stamp of the period before.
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
        queue_.PopFront();
    }
}

void JackMidiOut::ServerStopped() {
    qCInfo(lcMidi, "nothing more goes out on %s", PortName().c_str());
    ReportLoss();
}

void JackMidiOut::WaitUntilSent() {
    // The callback takes what was sent within two periods; the period after that hands it to
    // the ports connected to ours. A server that stops, or hangs, does not hold the close up.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(1);
    auto waitUntil = [&](auto done) {
        while (!done() && client_->Alive() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
    };
    waitUntil([this] { return queue_.Empty(); });
    const uint64_t period = client_->Times().periods;
    waitUntil([&] { return client_->Times().periods > period + 1; });
}

void JackMidiOut::Close() {
    if (!client_) return;
    if (client_->Alive()) WaitUntilSent();
    client_->Forget(stopListener_);
    client_->Detach(*this);
    // A client whose server stopped has no ports to give back.
    if (client_->Alive()) jack_port_unregister(client_->Handle(), port_);
    port_ = nullptr;
    client_.reset();
    for (Event dropped; queue_.Pop(dropped);) {
    }
}

}  // namespace vornic::midi
