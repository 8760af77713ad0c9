/*
 * Turns sequencer events that reach the program's input port into packed MIDI words for the
 * receiver. Open makes the port, subscribes it to the source if one was given, and watches the
 * sequencer's poll descriptors; a wake-up runs Read, which drains the queue into Handle, and
 * Handle either reports a loss or delivers a word. port_ doubles as the open flag, with -1 for
 * closed. The sequencer handle is shared, so its lock is held around direct calls on it and
 * released before anything that locks again.
 */
#include "platform/midi/alsa/AlsaSeqIn.h"

#include <alsa/asoundlib.h>

#include <QSocketNotifier>
#include <algorithm>

#include "platform/logging/Log.h"

namespace vornic::midi {

namespace {

// A channel event as the word MidiInDevice hands on; 0 for any other event.
uint32_t WordOf(const snd_seq_event_t& ev) {
    // The masks keep one field from spilling into the next: note on, channel 2, note 60, velocity
    // 100 gives 0x643C92.
    auto pack = [](int status, int channel, int data1, int data2) {
        return static_cast<uint32_t>((status | (channel & 0x0F)) | (data1 & 0x7F) << 8 |
                                     (data2 & 0x7F) << 16);
    };
    const auto& note = ev.data.note;
    const auto& control = ev.data.control;
    switch (ev.type) {
        case SND_SEQ_EVENT_NOTEON:
            return pack(0x90, note.channel, note.note, note.velocity);
        case SND_SEQ_EVENT_NOTEOFF:
            return pack(0x80, note.channel, note.note, note.velocity);
        case SND_SEQ_EVENT_KEYPRESS:
            return pack(0xA0, note.channel, note.note, note.velocity);
        case SND_SEQ_EVENT_CONTROLLER:
            return pack(0xB0, control.channel, static_cast<int>(control.param), control.value);
        case SND_SEQ_EVENT_PGMCHANGE:
            return pack(0xC0, control.channel, control.value, 0);
        case SND_SEQ_EVENT_CHANPRESS:
            return pack(0xD0, control.channel, control.value, 0);
        case SND_SEQ_EVENT_PITCHBEND: {
            // ALSA centres the bend on 0, MIDI on 8192: a bend of 0 becomes 8192, sent as data
            // bytes 0 and 64. The clamp keeps the sum within 14 bits.
            const int value = std::clamp(control.value + 8192, 0, 16383);
            return pack(0xE0, control.channel, value & 0x7F, value >> 7);
        }
        // No real message packs to 0, since its status byte has the top bit set.
        default:
            return 0;
    }
}

bool Is(const snd_seq_addr_t& addr, int client, int port) {
    return addr.client == client && addr.port == port;
}

}  // namespace

std::string AlsaSeqIn::OwnPortName() {
    return std::string(AlsaSequencer::kClientName) + ":" + AlsaSequencer::kInputPort;
}

AlsaSeqIn::AlsaSeqIn(std::shared_ptr<AlsaSequencer> seq, std::optional<AlsaSequencer::Port> source)
    : seq_(std::move(seq)),
      source_(std::move(source)),
      name_(source_ ? source_->name : OwnPortName()) {}

AlsaSeqIn::~AlsaSeqIn() {
    Close();
}

bool AlsaSeqIn::Open() {
    if (port_ >= 0) return false;
    const int port = seq_->InputPort();
    if (port < 0) return false;
    if (source_ && !seq_->ConnectFrom(*source_)) {
        qCWarning(lcMidi, "the ALSA sequencer did not connect \"%s\" to %s", source_->name.c_str(),
                  OwnPortName().c_str());
        // Close would do nothing while port_ is still -1, so the port is dropped here.
        seq_->DropInputPort();
        return false;
    }
    port_ = port;
    snd_seq_t* seq = seq_->Handle();
    std::vector<pollfd> fds;
    int filled = 0;
    {
        const auto lock = seq_->Lock();
        // The system's announcements tell of ports that go and connections that are removed.
        snd_seq_connect_from(seq, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        // A negative count would turn into a huge size, hence the floor of 0.
        fds.resize(static_cast<size_t>(std::max(count, 0)));
        filled =
            snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    }
    for (int i = 0; i < filled; ++i) {
        auto notifier = std::make_unique<QSocketNotifier>(fds[i].fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { Read(); });
        notifiers_.push_back(std::move(notifier));
    }
    qCInfo(lcMidi, "ALSA MIDI input \"%s\"", name_.c_str());
    return true;
}

void AlsaSeqIn::Read() {
    snd_seq_t* seq = seq_->Handle();
    // Tested again for each event, because a handler run by the last one may have closed the
    // device.
    while (port_ >= 0) {
        // Only what is there: the handle blocks (the output wants that), so it does not while
        // it is read here.
        snd_seq_event_t* event = nullptr;
        int err = 0;
        {
            const auto lock = seq_->Lock();
            snd_seq_nonblock(seq, 1);
            err = snd_seq_event_input(seq, &event);
            snd_seq_nonblock(seq, 0);
        }
        // An overrun loses events but leaves the queue readable, so reading goes on.
        if (err == -ENOSPC) {
            qCWarning(lcMidi, "the ALSA sequencer's input overran: messages were lost");
            continue;
        }
        // An empty queue also ends the loop here, as the error -EAGAIN.
        if (err < 0 || !event) break;
        // Runs without the lock: a loss handler may call Close, which takes the same non-recursive
        // mutex.
        Handle(*event);
    }
}

void AlsaSeqIn::Handle(const snd_seq_event_t& event) {
    const int self = seq_->Client();
    switch (event.type) {
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
            // The system client is left out, so losing the announcement link does not count as a
            // lost player.
            if (Is(event.data.connect.dest, self, port_) &&
                event.data.connect.sender.client != SND_SEQ_CLIENT_SYSTEM)
                ReportLoss(Loss::Disconnected);
            return;
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_CLIENT_EXIT:
            // A client's exit takes all its ports along, so the port number matters only for a
            // port's exit.
            if (source_ && event.data.addr.client == source_->client &&
                (event.type == SND_SEQ_EVENT_CLIENT_EXIT ||
                 event.data.addr.port == source_->port)) {
                qCWarning(lcMidi, "the ALSA sequencer port \"%s\" went away", name_.c_str());
                ReportLoss(Loss::Gone);
            }
            return;
        default:
            break;
    }
    if (event.dest.port != port_) return;
    if (const uint32_t word = WordOf(event)) Deliver(word);
}

void AlsaSeqIn::Close() {
    if (port_ < 0) return;
    // The notifiers go first, so nothing wakes Read while the port is taken down. Clearing port_
    // last makes a second Close, such as the destructor's, do nothing.
    notifiers_.clear();
    {
        // The lock ends with this block because DisconnectFrom and DropInputPort take it
        // themselves.
        const auto lock = seq_->Lock();
        snd_seq_disconnect_from(seq_->Handle(), port_, SND_SEQ_CLIENT_SYSTEM,
                                SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    }
    if (source_) seq_->DisconnectFrom(*source_);
    // Connections that others made to the port go with it.
    seq_->DropInputPort();
    port_ = -1;
}

}  // namespace vornic::midi
