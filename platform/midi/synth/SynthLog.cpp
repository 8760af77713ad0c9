#include "platform/midi/synth/SynthLog.h"

#include <fluidsynth.h>
#include <jack/jack.h>

#include <cstdlib>
#include <mutex>

#include "platform/logging/Log.h"
#include "platform/midi/alsa/AlsaSeqOut.h"

namespace vornic::midi {

namespace {

thread_local SynthErrorCapture* capture = nullptr;

// FluidSynth's errors (a driver that does not start, a SoundFont that does not load) as
// warnings, unless a start keeps them to say why in its own line; the rest as information and
// debug lines.
void FluidToLog(int level, const char* message, void*) {
    switch (level) {
        case FLUID_PANIC:
        case FLUID_ERR:
            if (capture) {
                capture->Keep(message);
                qCDebug(lcSynth, "FluidSynth: %s", message);
            } else {
                qCWarning(lcSynth, "FluidSynth: %s", message);
            }
            break;
        case FLUID_WARN:
        case FLUID_INFO:
            qCInfo(lcSynth, "FluidSynth: %s", message);
            break;
        default:
            qCDebug(lcSynth, "FluidSynth: %s", message);
    }
}

// JACK's client library talks a lot when no JACK server runs, which is the usual case for a
// driver tried after the sound server's: its lines are information, debug while a start is
// tried (the start's own line says what failed).
void JackErrorToLog(const char* message) {
    if (capture)
        qCDebug(lcSynth, "JACK: %s", message);
    else
        qCInfo(lcSynth, "JACK: %s", message);
}

void JackInfoToLog(const char* message) {
    qCDebug(lcSynth, "JACK: %s", message);
}

}  // namespace

void RouteSynthLibraryLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, &FluidToLog, nullptr);
        jack_set_error_function(&JackErrorToLog);
        jack_set_info_function(&JackInfoToLog);
        // The JACK driver would otherwise try to start a JACK server of its own.
        setenv("JACK_NO_START_SERVER", "1", 0);
        RouteAlsaLog();
    });
}

SynthErrorCapture::SynthErrorCapture() : outer_(capture) {
    capture = this;
}

SynthErrorCapture::~SynthErrorCapture() {
    capture = outer_;
}

std::string SynthErrorCapture::Text() const {
    std::string text;
    for (const auto& e : errors_) {
        if (!text.empty()) text += "; ";
        // FluidSynth's sentences end with a full stop; ours go on.
        text += !e.empty() && e.back() == '.' ? e.substr(0, e.size() - 1) : e;
    }
    return text;
}

}  // namespace vornic::midi
