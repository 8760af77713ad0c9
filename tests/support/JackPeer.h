#pragma once
// Another JACK program beside Vornic, as the tests and benchmarks need one: a client with a MIDI
// input port that keeps every event with the frame it came at, and a MIDI output port that
// plays the events it is given at the place in the period it is told.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/jack/SpscQueue.h"

namespace vornic::test {

class JackPeer {
  public:
    struct Event {
        jack_nframes_t time = 0;  // the frame it came at (received), or its offset (to send)
        std::array<uint8_t, 3> bytes{};
        uint8_t size = 0;
        // The status byte and both data bytes as one word, as the devices pack them.
        uint32_t Word() const {
            return bytes[0] | (size > 1 ? bytes[1] << 8 : 0) | (size > 2 ? bytes[2] << 16 : 0);
        }
    };

    // The client is named `name` and the server's name: libjack binds a socket named after the
    // client alone, so the peers of tests that run at once on servers of their own must differ.
    explicit JackPeer(const std::string& name = "peer") {
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        const std::string unique = name + "-" + (server ? server : "default");
        client_ = jack_client_open(unique.c_str(), JackNoStartServer, nullptr);
        if (!client_) return;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackPeer::OnProcess, this);
        jack_activate(client_);
    }
    ~JackPeer() {
        if (client_) jack_client_close(client_);
    }
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    bool Ok() const { return client_ && in_ && out_; }
    jack_client_t* Client() const { return client_; }
    std::string InName() const { return jack_port_name(in_); }
    std::string OutName() const { return jack_port_name(out_); }
    jack_nframes_t Period() const { return jack_get_buffer_size(client_); }
    jack_nframes_t Now() const { return jack_frame_time(client_); }
    // Which period a frame falls in, counted from the start of the latest one the peer saw.
    int64_t PeriodOf(jack_nframes_t frame) const {
        const auto since = static_cast<int32_t>(frame - lastStart_.load());
        const auto n = static_cast<int32_t>(Period());
        return since >= 0 ? since / n : (since - n + 1) / n;
    }

    bool Connect(const std::string& from, const std::string& to) {
        return jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }
    bool Disconnect(const std::string& from, const std::string& to) {
        return jack_disconnect(client_, from.c_str(), to.c_str()) == 0;
    }

    // Plays the bytes in the next period, at `offset` frames into it (up to three bytes: more
    // are cut; a system exclusive message goes through SendLong).
    void Send(std::initializer_list<uint8_t> bytes, jack_nframes_t offset = 0) {
        Event e;
        e.time = offset;
        for (uint8_t b : bytes)
            if (e.size < 3) e.bytes[e.size++] = b;
        toSend_.Push(e);
    }
    // A system exclusive message of a few bytes, in the next period at offset 0.
    void SendSysex() { sysex_.store(true); }

    // What came in so far, taken out.
    std::vector<Event> Take() {
        std::vector<Event> events;
        for (Event e; received_.Pop(e);) events.push_back(e);
        return events;
    }

  private:
    static int OnProcess(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<JackPeer*>(arg);
        const jack_nframes_t start = jack_last_frame_time(self->client_);
        self->lastStart_.store(start);
        void* in = jack_port_get_buffer(self->in_, frames);
        const uint32_t count = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t ev;
            if (jack_midi_event_get(&ev, in, i) != 0) continue;
            Event e;
            e.time = start + ev.time;
            for (size_t b = 0; b < ev.size && b < 3; ++b) e.bytes[e.size++] = ev.buffer[b];
            self->received_.Push(e);
        }
        void* out = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(out);
        if (self->sysex_.exchange(false)) {
            const jack_midi_data_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
            jack_midi_event_write(out, 0, sysex, sizeof sysex);
        }
        jack_nframes_t last = 0;
        while (const Event* e = self->toSend_.Front()) {
            const jack_nframes_t at = std::max(last, std::min(e->time, frames - 1));
            if (jack_midi_event_write(out, at, e->bytes.data(), e->size) != 0) break;
            last = at;
            self->toSend_.PopFront();
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack::SpscQueue<Event> received_{1 << 16};
    jack::SpscQueue<Event> toSend_{1 << 16};
    std::atomic<bool> sysex_{false};
    std::atomic<jack_nframes_t> lastStart_{0};
};

}  // namespace vornic::test
