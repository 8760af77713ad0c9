/*
 * Holds the program's ALSA sequencer client and the output device built on it. AlsaSequencer::Open
 * creates the client with its output port; the object then lists other clients' ports, manages
 * subscriptions, sends packed words as events and makes an input port on demand. One non-recursive
 * mutex guards these operations, so code that holds it must not call a method that locks.
 * AlsaSeqOut only remembers whether its destination is subscribed. Events go to all subscribers of
 * the output port, so devices open at once on the same client all get what any of them sends.
 */
#include "platform/midi/alsa/AlsaSeqOut.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/logging/Log.h"

namespace vornic::midi {

namespace {

// alsa-lib's own complaints, one line each, as information: the caller says what failed.
void ToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    if (!lcMidi().isInfoEnabled()) return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Text that does not fit is cut to 511 characters.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    qCInfo(lcMidi, "ALSA lib %s:%d:(%s) %s%s%s", file, line, function, text, err ? ": " : "",
           err ? snd_strerror(err) : "");
}

}  // namespace

void RouteAlsaLog() {
    static std::once_flag once;
    // The handler is global to alsa-lib, so setting it once serves the whole process.
    std::call_once(once, [] { snd_lib_error_set_handler(&ToLog); });
}

std::shared_ptr<AlsaSequencer> AlsaSequencer::Open() {
    // Comes before the open, so that alsa-lib's complaints about a failed open reach the log too.
    RouteAlsaLog();

    snd_seq_t* seq = nullptr;
    if (const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0); err < 0) {
        qCWarning(lcMidi, "no ALSA sequencer (%s): its ports are not listed", snd_strerror(err));
        return nullptr;
    }
    snd_seq_set_client_name(seq, kClientName);
    // Capabilities are seen from the other clients' side: READ lets them receive what this port
    // sends.
    const int port = snd_seq_create_simple_port(
        seq, "Vornic", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        qCWarning(lcMidi,
                  "the ALSA sequencer refused an output port (%s): its ports are not listed",
                  snd_strerror(port));
        // No AlsaSequencer owns the handle yet, so it is closed by hand.
        snd_seq_close(seq);
        return nullptr;
    }
    return std::shared_ptr<AlsaSequencer>(new AlsaSequencer(seq, port));
}

AlsaSequencer::~AlsaSequencer() {
    snd_seq_close(seq_);
}

int AlsaSequencer::Client() const {
    return snd_seq_client_id(seq_);
}

std::vector<AlsaSequencer::Port> AlsaSequencer::WritablePorts() const {
    return PortsWith(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
}

std::vector<AlsaSequencer::Port> AlsaSequencer::ReadablePorts() const {
    return PortsWith(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
}

std::vector<AlsaSequencer::Port> AlsaSequencer::PortsWith(unsigned wanted) const {
    std::lock_guard lock(mutex_);
    std::vector<Port> ports;
    // Client takes no lock, so it can be called with the mutex held.
    const int self = Client();
    snd_seq_client_info_t* clientInfo;
    snd_seq_port_info_t* portInfo;
    // Stack memory, released when the function returns; allocating it outside the loops keeps the
    // stack from growing with each port.
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    // The queries step to the next higher number, so -1 makes them start with the first client,
    // and below with the first port.
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(seq_, clientInfo) >= 0) {
        const int client = snd_seq_client_info_get_client(clientInfo);
        if (client == self || client == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(portInfo, client);
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(seq_, portInfo) >= 0) {
            // All wanted bits must be set: a port that can be written to but not subscribed to is
            // left out.
            if ((snd_seq_port_info_get_capability(portInfo) & wanted) != wanted) continue;
            ports.push_back({client, snd_seq_port_info_get_port(portInfo),
                             std::string(snd_seq_client_info_get_name(clientInfo)) + ":" +
                                 snd_seq_port_info_get_name(portInfo)});
        }
    }
    return ports;
}

bool AlsaSequencer::Connect(const Port& to) {
    std::lock_guard lock(mutex_);
    return snd_seq_connect_to(seq_, port_, to.client, to.port) >= 0;
}

void AlsaSequencer::Disconnect(const Port& to) {
    std::lock_guard lock(mutex_);
    snd_seq_disconnect_to(seq_, port_, to.client, to.port);
}

bool AlsaSequencer::Send(uint32_t word) {
    const int status = word & 0xFF, channel = status & 0x0F;
    const int data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    switch (status & 0xF0) {
        case 0x80:
            snd_seq_ev_set_noteoff(&ev, channel, data1, data2);
            break;
        case 0x90:
            snd_seq_ev_set_noteon(&ev, channel, data1, data2);
            break;
        case 0xA0:
            snd_seq_ev_set_keypress(&ev, channel, data1, data2);
            break;
        case 0xB0:
            snd_seq_ev_set_controller(&ev, channel, data1, data2);
            break;
        case 0xC0:
            snd_seq_ev_set_pgmchange(&ev, channel, data1);
            break;
        case 0xD0:
            snd_seq_ev_set_chanpress(&ev, channel, data1);
            break;
        case 0xE0:
            // Undoes the split into 7-bit halves and ALSA's shift of the centre: data bytes 0 and
            // 64 give 8192, sent as 0.
            snd_seq_ev_set_pitchbend(&ev, channel, (data1 | data2 << 7) - 8192);
            break;
        default:
            // Data bytes without a status and system messages (0xF0 and up) are refused, and
            // nothing is sent.
            return false;
    }
    snd_seq_ev_set_source(&ev, port_);
    snd_seq_ev_set_subs(&ev);
    // Direct means no queue and no timestamp: the event is delivered at once, and the unbuffered
    // output call below needs no drain.
    snd_seq_ev_set_direct(&ev);
    std::lock_guard lock(mutex_);
    return snd_seq_event_output_direct(seq_, &ev) >= 0;
}

int AlsaSequencer::InputPort() {
    std::lock_guard lock(mutex_);
    // Repeated calls share one port. A refusal leaves a negative number, which counts as no port,
    // so the next call tries again.
    if (inputPort_ >= 0) return inputPort_;
    inputPort_ = snd_seq_create_simple_port(
        seq_, kInputPort, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (inputPort_ < 0)
        qCWarning(lcMidi, "the ALSA sequencer refused an input port (%s)",
                  snd_strerror(inputPort_));
    return inputPort_;
}

void AlsaSequencer::DropInputPort() {
    std::lock_guard lock(mutex_);
    if (inputPort_ >= 0) snd_seq_delete_simple_port(seq_, inputPort_);
    inputPort_ = -1;
}

bool AlsaSequencer::ConnectFrom(const Port& from) {
    std::lock_guard lock(mutex_);
    // InputPort must have succeeded first; without a port this fails without asking the sequencer.
    return inputPort_ >= 0 && snd_seq_connect_from(seq_, inputPort_, from.client, from.port) >= 0;
}

void AlsaSequencer::DisconnectFrom(const Port& from) {
    std::lock_guard lock(mutex_);
    if (inputPort_ >= 0) snd_seq_disconnect_from(seq_, inputPort_, from.client, from.port);
}

bool AlsaSeqOut::Open() {
    if (open_) return false;
    // A failed subscription leaves the device closed, so Open may be tried again.
    open_ = seq_->Connect(port_);
    return open_;
}

bool AlsaSeqOut::Send(uint32_t word) {
    return open_ && seq_->Send(word);
}

void AlsaSeqOut::Close() {
    // Only a subscription made by Open is removed, so closing twice does no harm.
    if (open_) seq_->Disconnect(port_);
    open_ = false;
}

}  // namespace vornic::midi
