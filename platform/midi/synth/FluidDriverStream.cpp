/*
 * Plays a render source through one of FluidSynth's audio drivers. Start fills a settings object
 * and creates the driver, whose thread then keeps calling Callback; that renders straight into the
 * driver's buffers unless the idle gate is asleep. Start and Stop share the two FluidSynth
 * handles, and null means there is nothing to free, so Stop can follow a failed Start and run
 * again from the destructor.
 */
#include "platform/midi/synth/FluidDriverStream.h"

#include <fluidsynth.h>

#include "platform/midi/synth/SynthLog.h"

namespace vornic::midi {

namespace {

class FluidDriverStream final : public audio::AudioStream {
  public:
    // The gate's limit is counted in frames: 2 seconds at 48000 Hz make 96000. It is computed from
    // settings_, which therefore has to stay declared before gate_.
    FluidDriverStream(std::string driver, audio::StreamSettings settings)
        : driver_(std::move(driver)),
          settings_(std::move(settings)),
          gate_(static_cast<int>(settings_.sleepAfterSeconds * settings_.sampleRate)) {}
    ~FluidDriverStream() override { Stop(); }

    bool Start(audio::RenderSource& source, std::string& problem) override {
        source_ = &source;
        // The source and the sleeping gate are in place before the driver exists, because its
        // thread may call back before the creating call has returned.
        gate_.Sleep();
        fluid_ = new_fluid_settings();
        if (!fluid_) {
            problem = "no FluidSynth settings";
            return false;
        }
        fluid_settings_setstr(fluid_, "audio.driver", driver_.c_str());
        fluid_settings_setnum(fluid_, "synth.sample-rate", settings_.sampleRate);
        fluid_settings_setint(fluid_, "audio.period-size", settings_.periodFrames);
        fluid_settings_setint(fluid_, "audio.periods", settings_.periods);
        // The key depends on the driver: "alsa" gives "audio.alsa.device". With no device named,
        // FluidSynth's default stays.
        if (!settings_.device.empty())
            fluid_settings_setstr(fluid_, ("audio." + driver_ + ".device").c_str(),
                                  settings_.device.c_str());
        SynthErrorCapture errors;
        audio_ = new_fluid_audio_driver2(fluid_, &Callback, this);
        if (audio_) return true;
        problem = errors.Text();
        if (problem.empty()) problem = "it did not start";
        delete_fluid_settings(fluid_);
        fluid_ = nullptr;
        return false;
    }

    void Stop() override {
        // The driver goes first: deleting it ends the callbacks that use this object, and
        // FluidSynth needs the settings to outlive the driver.
        if (audio_) delete_fluid_audio_driver(audio_);
        audio_ = nullptr;
        if (fluid_) delete_fluid_settings(fluid_);
        fluid_ = nullptr;
    }

    void Wake() override {
        if (gate_.Wake()) gate_.Awaken();
    }
    bool Asleep() const override { return gate_.Asleep(); }

  private:
    // The buffers come zeroed: asleep, they go back as they are.
    static int Callback(void* data, int frames, int, float*[], int nout, float* out[]) {
        auto* self = static_cast<FluidDriverStream*>(data);
        if (nout < 2 || self->gate_.Asleep()) return FLUID_OK;
        const uint64_t ticket = self->gate_.Ticket();
        const bool sounding = self->source_->Render(out[0], out[1], 1, frames);
        self->gate_.Rendered(ticket, sounding, frames);
        return FLUID_OK;
    }

    const std::string driver_;
    const audio::StreamSettings settings_;
    audio::IdleGate gate_;
    audio::RenderSource* source_ = nullptr;
    fluid_settings_t* fluid_ = nullptr;
    fluid_audio_driver_t* audio_ = nullptr;
};

}  // namespace

std::unique_ptr<audio::AudioStream> MakeFluidDriverStream(const std::string& driver,
                                                          const audio::StreamSettings& settings) {
    return std::make_unique<FluidDriverStream>(driver, settings);
}

}  // namespace vornic::midi
