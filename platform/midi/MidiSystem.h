#pragma once
// Our stand-in for the MIDI output service of the other desktop system: the five calls the
// program makes, with their results, over the devices of this machine, and the MIDI mapper
// that picks the device the program plays on.
//
// The devices, in the order of their ids: the built-in synthesizer (when a SoundFont is found),
// the ALSA sequencer ports, JACK MIDI (when a JACK server runs), the MIDI file recorders (the one
// the mapper names, this run's, and any that played during this run), then any device the
// options add (tests). The mapper plays on the device that the settings keep (MapperDevice), when
// it is present; otherwise on the synthesizer, otherwise on the first ALSA port, otherwise on the
// first device there is.
//
// The lists come from the device monitor's latest look (DeviceMonitor): building one never
// waits on another process. A device is opened by its name, found in the list as it is then.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi/MidiSettings.h"
#include "platform/midi/device/MidiOutDevice.h"

namespace vornic::midi {

class DeviceMonitor;
class FluidSynthOut;
class MidiInDevice;

using HMIDIOUT = uint32_t;
using MMRESULT = uint32_t;

inline constexpr uint32_t MIDI_MAPPER = 0xFFFFFFFF;  // -1 as an unsigned device id
inline constexpr uint32_t CALLBACK_NULL = 0;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MIDIERR_NODEVICE = 68;

class MidiSystem {
  public:
    struct Options {
        bool builtInSynth = true;
        bool alsa = true;
        bool jack = true;
        // Where the synthesizer looks for a SoundFont when the settings keep none.
        std::vector<std::filesystem::path> soundFontFolders;  // empty: DefaultSoundFontFolders()
        // Further devices, listed after the machine's own (tests, benchmarks).
        std::vector<std::shared_ptr<MidiOutDevice>> extraDevices;
        // Further inputs, listed after the machine's own.
        std::vector<std::shared_ptr<MidiInDevice>> extraInputs;
        // The device the mapper plays on for this run (the command line's --output), whatever
        // the settings keep; the kept choice is left as it is. A recorder's name
        // ("MIDI File: /path.mid") makes that recorder a device.
        std::string thisRunDevice;
    };

    // Starts the service: when the settings keep no device, or one that is not present, the
    // mapper keeps the device it chose there.
    explicit MidiSystem(MidiSettings& settings);
    MidiSystem(MidiSettings& settings, Options options);
    ~MidiSystem();
    MidiSystem(const MidiSystem&) = delete;
    MidiSystem& operator=(const MidiSystem&) = delete;

    // Names of the present devices, in id order.
    std::vector<std::string> DeviceNames();
    // The device the mapper plays on now; empty when there is none.
    std::string MapperDeviceName();
    // What is there but cannot be used now, as the lists show it ("JACK (not answering)").
    std::vector<std::string> Unavailable();
    // The monitor looks at the devices again now; the lists have what it finds once it has.
    void Refresh();
    // The same, returning once it has looked (tests).
    void RefreshAndWait();
    // The device an open handle plays on; empty for a handle that is not open.
    std::string NameOf(HMIDIOUT handle) const;
    // The built-in synthesizer behind an open handle; null for any other device.
    FluidSynthOut* SynthOf(HMIDIOUT handle) const;
    // The device of an open handle stopped working after it had played (its server went away).
    bool Lost(HMIDIOUT handle) const;
    // The id midiOutOpen takes for the device of this name; nothing when it is not present.
    std::optional<uint32_t> DeviceId(std::string_view name);
    // Opens the device of that name, as midiOutOpen opens a device by its id.
    MMRESULT OpenDevice(std::string_view name, HMIDIOUT* handle);

    // The MIDI inputs there are now, by name: JACK MIDI (when a JACK server runs), Vornic's own
    // ALSA input port that other programs connect to and every ALSA sequencer source (when there
    // is a sequencer), then the inputs the options add.
    std::vector<std::string> InputNames();
    // The input of that name, not yet open; null when there is none.
    std::shared_ptr<MidiInDevice> MakeInput(std::string_view name);

    // The five calls. A handle is never reused within a run, so a stale one stays harmless.
    uint32_t midiOutGetNumDevs();
    MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t deviceId, uintptr_t callback,
                         uintptr_t instance, uint32_t flags);
    // Channel messages only (status 0x80-0xEF, data bytes 0-127); anything else is refused.
    MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message);
    // Controller 64 and controller 123, value 0, on all 16 channels; the synthesizer also cuts
    // its voices.
    MMRESULT midiOutReset(HMIDIOUT handle);
    MMRESULT midiOutClose(HMIDIOUT handle);

    // Called when a device that opened stops working later (the built-in synthesizer whose
    // start failed on its worker), with its handle, on the thread that opened it.
    void SetFailureHandler(std::function<void(HMIDIOUT)> handler) {
        failureHandler_ = std::move(handler);
    }
    // Whether the device behind an open handle plays: false while one that starts in the
    // background after its open (the built-in synthesizer) is still starting.
    bool Started(HMIDIOUT handle) const;
    // Called when such a device has started, with its handle, on the thread that opened it.
    void SetStartedHandler(std::function<void(HMIDIOUT)> handler) {
        startedHandler_ = std::move(handler);
    }
    // Why the last midiOutOpen that failed did, when the device says ("it is a folder").
    const std::string& OpenProblem() const { return openProblem_; }

  private:
    struct Entry {
        std::string name;
        std::function<std::shared_ptr<MidiOutDevice>()> make;
        enum Kind { Synth, Alsa, Jack, File, Added } kind;
    };
    std::vector<Entry> Devices();
    struct InputEntry {
        std::string name;
        std::function<std::shared_ptr<MidiInDevice>()> make;
    };
    std::vector<InputEntry> Inputs();
    MMRESULT Open(const Entry& entry, HMIDIOUT* handle);
    std::optional<size_t> MapperChoice(const std::vector<Entry>& list);
    std::optional<std::string> StoredChoice();
    void DeviceFailed(HMIDIOUT handle);

    MidiSettings& settings_;
    Options options_;
    std::unique_ptr<DeviceMonitor> monitor_;
    std::map<HMIDIOUT, std::shared_ptr<MidiOutDevice>> open_;
    HMIDIOUT nextHandle_ = 0x10;
    std::function<void(HMIDIOUT)> failureHandler_;
    std::function<void(HMIDIOUT)> startedHandler_;
    std::string openProblem_;
    // The recorders that played during this run: the way back to them stays open.
    std::vector<std::string> playedRecorders_;
};

}  // namespace vornic::midi
