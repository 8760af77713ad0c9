/*
 * Offers MIDI devices through calls in the style of the Windows midiOut functions. The list of
 * outputs is built afresh from the monitor's latest snapshot, the settings and the options
 * whenever it is needed, and a device id is just an index into it. Opening makes a device from its
 * list entry and keeps it under a handle; sending, resetting and closing then go through that
 * handle, not the list. Devices report failure and start through handlers that carry the handle,
 * and these are taken off before a device is closed. The mapper is a rule for choosing one entry,
 * applied at each open.
 */
#include "platform/midi/MidiSystem.h"

#include <algorithm>

#include "platform/logging/Log.h"
#include "platform/midi/DeviceMonitor.h"
#include "platform/midi/alsa/AlsaSeqIn.h"
#include "platform/midi/alsa/AlsaSeqOut.h"
#include "platform/midi/file/MidiFileOut.h"
#include "platform/midi/jack/JackMidiIn.h"
#include "platform/midi/jack/JackMidiOut.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"

namespace vornic::midi {

namespace {

// A channel message: status 0x80-0xEF and data bytes 0-127 (the top byte is not looked at).
bool IsChannelMessage(uint32_t word) {
    // The status sits in the lowest byte, so 0x643C90 passes as 0x90 with data 0x3C and 0x64. A
    // word that starts with a data byte, or with a system status from 0xF0 up, is refused.
    const uint32_t status = word & 0xFF;
    return status >= 0x80 && status < 0xF0 && ((word >> 8) & 0x80) == 0 &&
           ((word >> 16) & 0x80) == 0;
}

// How the lists show a JACK server that is there but does not answer.
constexpr const char* kJackNotAnswering = "JACK (not answering)";

// How long the start waits for the first look at a JACK server: briefly, unless JACK MIDI is
// the output asked for (a server under load may take a moment to let a client in).
std::chrono::milliseconds JackWait(bool wanted) {
    using namespace std::chrono_literals;
    return wanted ? 5000ms : jack::kAnswerTimeout;
}

}  // namespace

MidiSystem::MidiSystem(MidiSettings& settings) : MidiSystem(settings, Options{}) {}

// Sets up the monitor, then settles which device the mapper plays on. Only the last path writes to
// the settings: a device named for this run, a stored choice that is present and a JACK server
// that hangs all leave the stored name as it is.
MidiSystem::MidiSystem(MidiSettings& settings, Options options)
    : settings_(settings), options_(std::move(options)) {
    if (options_.soundFontFolders.empty()) options_.soundFontFolders = DefaultSoundFontFolders();
    // Worked out before the monitor exists, since it decides how long the monitor's start may
    // wait.
    const bool jackWanted =
        options_.thisRunDevice == kJackMidiName || StoredChoice().value_or("") == kJackMidiName;
    // Has to exist before the first call of Devices(), which reads its snapshot.
    monitor_ = std::make_unique<DeviceMonitor>(
        DeviceMonitor::Options{options_.alsa, options_.jack, options_.soundFontFolders},
        JackWait(options_.jack && jackWanted));
    const auto list = Devices();
    if (options_.builtInSynth && std::none_of(list.begin(), list.end(), [](const Entry& e) {
            return e.kind == Entry::Synth;
        }))
        qCWarning(lcMidi, "no SoundFont found: the built-in synthesizer is not listed");
    // The name is not checked against the list here; if it is absent, opening the mapper fails
    // with MIDIERR_NODEVICE.
    if (!options_.thisRunDevice.empty()) {
        qCInfo(lcMidi, "the mapper plays on \"%s\" for this run", options_.thisRunDevice.c_str());
        return;
    }
    const auto stored = StoredChoice();
    const bool storedPresent = stored && std::any_of(list.begin(), list.end(), [&](const Entry& e) {
                                   return e.name == *stored;
                               });
    if (storedPresent) {
        qCInfo(lcMidi, "the mapper plays on \"%s\", the stored choice", stored->c_str());
        return;
    }
    const auto choice = MapperChoice(list);
    if (!choice) {
        qCWarning(lcMidi, "no MIDI output device present");
        return;
    }
    // A server that hangs now may answer again: the choice of JACK stays for the next run.
    if (stored == kJackMidiName && monitor_->Latest().jack == jack::ServerState::NotAnswering) {
        qCWarning(lcMidi, "the JACK server does not answer: the mapper plays on \"%s\" for now",
                  list[*choice].name.c_str());
        return;
    }
    if (stored)
        qCWarning(lcMidi, "the stored choice \"%s\" is not present: the mapper plays on \"%s\"",
                  stored->c_str(), list[*choice].name.c_str());
    else
        qCInfo(lcMidi, "no stored choice: the mapper plays on \"%s\"", list[*choice].name.c_str());
    // Replaces a stored name that is not present, so the next run starts from the device chosen
    // now, even if the earlier one has come back.
    settings_.SetMapperDevice(list[*choice].name);
}

MidiSystem::~MidiSystem() {
    // The handlers hold a pointer to this object, and an added device can outlive it through its
    // shared pointer, so they are taken off before the close.
    for (auto& [handle, device] : open_) {
        device->SetFailureHandler(nullptr);
        device->SetStartedHandler(nullptr);
        device->Close();
    }
    open_.clear();
}

void MidiSystem::DeviceFailed(HMIDIOUT handle) {
    auto it = open_.find(handle);
    // A device gets its handler before it is entered in open_, so a failure reported while it is
    // still opening ends here; the caller learns of it from the result of the open.
    if (it == open_.end()) return;
    // A device that lost its server has said so itself.
    if (!it->second->Lost())
        qCWarning(lcMidi, "the device \"%s\" stopped working", it->second->Name().c_str());
    // Called through a copy, so that a handler which replaces failureHandler_ does not destroy
    // itself while it runs.
    if (auto handler = failureHandler_) handler(handle);
}

std::optional<std::string> MidiSystem::StoredChoice() {
    return settings_.MapperDevice();
}

// The order built here is what callers see as device ids: synthesizer, ALSA ports, JACK,
// recorders, added devices. An id holds only as long as the list does not change; if the SoundFont
// goes away, each later device moves down by one.
std::vector<MidiSystem::Entry> MidiSystem::Devices() {
    std::vector<Entry> list;
    const DeviceMonitor::Snapshot found = monitor_->Latest();
    if (options_.builtInSynth) {
        // Read afresh each time, so a SoundFont set with vornic-reg counts at once; the folders
        // are the monitor's to search.
        SynthSettings settings = settings_.Synth({});
        // A font from the settings comes first and the monitor's find is the fallback. With
        // neither, the synthesizer is left out of the list.
        if (settings.soundFont.empty()) settings.soundFont = found.soundFont;
        if (!settings.soundFont.empty())
            list.push_back({std::string(kSynthDeviceName),
                            [settings] { return std::make_shared<FluidSynthOut>(settings); },
                            Entry::Synth});
    }
    if (found.seq) {
        // The maker takes copies of the sequencer and the port, because the snapshot they come
        // from ends with this call while the entry lives on.
        for (auto& port : found.alsaOutputs)
            list.push_back(
                {port.name,
                 [seq = found.seq, port] { return std::make_shared<AlsaSeqOut>(seq, port); },
                 Entry::Alsa});
    }
    if (found.jack == jack::ServerState::Running)
        list.push_back({std::string(kJackMidiName), [] { return std::make_shared<JackMidiOut>(); },
                        Entry::Jack});
    // The recorders that are named: the stored choice, this run's, and those that played this
    // run (the way back to them stays open). Each opens to go on with the recording its file
    // holds.
    std::vector<std::string> recorders = {StoredChoice().value_or(""), options_.thisRunDevice};
    recorders.insert(recorders.end(), playedRecorders_.begin(), playedRecorders_.end());
    for (const auto& name : recorders) {
        // An unset choice and the names of other devices give an empty path and are passed over. A
        // recorder that is both stored and played this run is listed once.
        const auto path = MidiFileOut::PathFromName(name);
        if (path.empty() ||
            std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.name == name; }))
            continue;
        list.push_back({name,
                        [path] {
                            return std::make_shared<MidiFileOut>(path,
                                                                 MidiFileOut::Existing::Continue);
                        },
                        Entry::File});
    }
    // These makers return the same object at each open, where the others build a new device.
    for (auto& device : options_.extraDevices)
        list.push_back({device->Name(), [device] { return device; }, Entry::Added});
    return list;
}

std::vector<MidiSystem::InputEntry> MidiSystem::Inputs() {
    std::vector<InputEntry> list;
    const DeviceMonitor::Snapshot found = monitor_->Latest();
    if (found.jack == jack::ServerState::Running)
        list.push_back({std::string(kJackMidiName), [] { return std::make_shared<JackMidiIn>(); }});
    if (found.seq) {
        list.push_back({AlsaSeqIn::OwnPortName(), [seq = found.seq] {
                            // Without a port to read from, this entry stands for the program's own
                            // ALSA port.
                            return std::make_shared<AlsaSeqIn>(seq, std::nullopt);
                        }});
        for (auto& port : found.alsaInputs)
            list.push_back({port.name, [seq = found.seq, port] {
                                return std::make_shared<AlsaSeqIn>(seq, port);
                            }});
    }
    for (auto& input : options_.extraInputs)
        list.push_back({input->Name(), [input] { return input; }});
    return list;
}

std::vector<std::string> MidiSystem::InputNames() {
    std::vector<std::string> names;
    for (auto& e : Inputs()) names.push_back(e.name);
    return names;
}

std::shared_ptr<MidiInDevice> MidiSystem::MakeInput(std::string_view name) {
    // The device comes back unopened; the caller sets its handlers and opens it. If two inputs
    // share a name, the first one listed is taken.
    for (auto& e : Inputs())
        if (e.name == name) return e.make();
    return nullptr;
}

// Picks the mapper's entry from a list the caller has just built; the index is good for that list
// only. This run's device comes first, then the stored choice, then the synthesizer, then the
// first ALSA port.
std::optional<size_t> MidiSystem::MapperChoice(const std::vector<Entry>& list) {
    if (!options_.thisRunDevice.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == options_.thisRunDevice) return i;
        // There is no falling back here: a device named for this run is either used or the mapper
        // has none.
        return std::nullopt;
    }
    if (list.empty()) return std::nullopt;
    if (auto stored = StoredChoice()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == *stored) return i;
    }
    for (auto kind : {Entry::Synth, Entry::Alsa})
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].kind == kind) return i;
    // Reached when there is neither a synthesizer nor an ALSA port, so with JACK running and one
    // recorder listed this is JACK.
    return 0;
}

std::vector<std::string> MidiSystem::DeviceNames() {
    std::vector<std::string> names;
    for (auto& e : Devices()) names.push_back(e.name);
    return names;
}

std::string MidiSystem::MapperDeviceName() {
    const auto list = Devices();
    auto choice = MapperChoice(list);
    return choice ? list[*choice].name : std::string();
}

std::vector<std::string> MidiSystem::Unavailable() {
    if (monitor_->Latest().jack == jack::ServerState::NotAnswering) return {kJackNotAnswering};
    return {};
}

void MidiSystem::Refresh() {
    monitor_->Refresh();
}

void MidiSystem::RefreshAndWait() {
    monitor_->RefreshAndWait();
}

std::string MidiSystem::NameOf(HMIDIOUT handle) const {
    auto it = open_.find(handle);
    return it == open_.end() ? std::string() : it->second->Name();
}

bool MidiSystem::Started(HMIDIOUT handle) const {
    auto it = open_.find(handle);
    return it != open_.end() && it->second->Started();
}

FluidSynthOut* MidiSystem::SynthOf(HMIDIOUT handle) const {
    auto it = open_.find(handle);
    // The pointer is borrowed: open_ keeps the ownership, so it must not be used after the handle
    // is closed.
    return it == open_.end() ? nullptr : dynamic_cast<FluidSynthOut*>(it->second.get());
}

bool MidiSystem::Lost(HMIDIOUT handle) const {
    auto it = open_.find(handle);
    return it != open_.end() && it->second->Lost();
}

// The id belongs to the list as it is at this moment. OpenDevice looks up and opens within one
// list, so nothing can shift in between.
std::optional<uint32_t> MidiSystem::DeviceId(std::string_view name) {
    const auto list = Devices();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<uint32_t>(i);
    return std::nullopt;
}

uint32_t MidiSystem::midiOutGetNumDevs() {
    return static_cast<uint32_t>(Devices().size());
}

MMRESULT MidiSystem::midiOutOpen(HMIDIOUT* handle, uint32_t deviceId, uintptr_t callback,
                                 uintptr_t instance, uint32_t flags) {
    (void)callback;
    (void)instance;
    // Cleared first, so the text kept here tells of the latest open and not of an earlier one.
    openProblem_.clear();
    if (!handle) return MMSYSERR_INVALPARAM;
    // Devices never call back into the program.
    if (flags != CALLBACK_NULL) return MMSYSERR_INVALFLAG;

    // The range check, the mapper's choice and the open share this one list; a second one could
    // differ and make the index point elsewhere.
    const auto list = Devices();
    std::optional<size_t> index;
    if (deviceId == MIDI_MAPPER) {
        index = MapperChoice(list);
        if (!index) return MIDIERR_NODEVICE;
    } else {
        if (deviceId >= list.size()) return MMSYSERR_BADDEVICEID;
        index = deviceId;
    }
    return Open(list[*index], handle);
}

MMRESULT MidiSystem::OpenDevice(std::string_view name, HMIDIOUT* handle) {
    openProblem_.clear();
    if (!handle) return MMSYSERR_INVALPARAM;
    for (const Entry& entry : Devices())
        if (entry.name == name) return Open(entry, handle);
    return MMSYSERR_BADDEVICEID;
}

// Both ways of opening end here. The device enters open_ and the caller's handle is set only after
// its Open() succeeded; on failure the caller's handle is left untouched.
MMRESULT MidiSystem::Open(const Entry& entry, HMIDIOUT* handle) {
    // One user at a time, as with hardware ports: two writers would spoil one recording.
    for (auto& [h, device] : open_)
        if (device->Name() == entry.name) return MMSYSERR_ALLOCATED;

    auto device = entry.make();
    if (!device) return MMSYSERR_ERROR;
    // Fixed before the open because the handlers carry it. The counter moves on only after
    // success, so a failed open uses up no handle.
    const HMIDIOUT h = nextHandle_;
    device->SetFailureHandler([this, h] { DeviceFailed(h); });
    device->SetStartedHandler([this, h] {
        // A start reported from within Open() is not passed on, as the handle is not in open_ yet
        // and the caller does not know it; Started() answers for that case.
        if (auto handler = startedHandler_; handler && open_.contains(h)) handler(h);
    });
    if (!device->Open()) {
        // An added device lives on after a failed open and would otherwise keep handlers for a
        // handle that was never given out.
        device->SetFailureHandler(nullptr);
        device->SetStartedHandler(nullptr);
        const auto* recorder = dynamic_cast<const MidiFileOut*>(device.get());
        openProblem_ = recorder ? recorder->Problem() : std::string();
        return MMSYSERR_ERROR;
    }
    ++nextHandle_;
    // Remembered once per name, so that the recorder stays in the list after the mapper has moved
    // to another device.
    if (entry.kind == Entry::File && std::find(playedRecorders_.begin(), playedRecorders_.end(),
                                               entry.name) == playedRecorders_.end())
        playedRecorders_.push_back(entry.name);
    open_[h] = std::move(device);
    *handle = h;
    return MMSYSERR_NOERROR;
}

MMRESULT MidiSystem::midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
    auto it = open_.find(handle);
    if (it == open_.end()) return MMSYSERR_INVALHANDLE;
    if (!IsChannelMessage(message)) return MMSYSERR_INVALPARAM;
    // The unused top byte is cut off, so 0x7F643C90 reaches the device as 0x643C90.
    return it->second->Send(message & 0xFFFFFF) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT MidiSystem::midiOutReset(HMIDIOUT handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) return MMSYSERR_INVALHANDLE;
    return it->second->Reset() ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT MidiSystem::midiOutClose(HMIDIOUT handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) return MMSYSERR_INVALHANDLE;
    // With the handlers gone first, nothing the device reports while closing reaches the program
    // as a failure or a start.
    it->second->SetFailureHandler(nullptr);
    it->second->SetStartedHandler(nullptr);
    it->second->Close();
    open_.erase(it);
    return MMSYSERR_NOERROR;
}

}  // namespace vornic::midi
