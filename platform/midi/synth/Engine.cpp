/*
 * Turns packed MIDI words into FluidSynth calls and renders the resulting sound. Load yields an
 * engine with one SoundFont and no program chosen; Apply then splits each word and passes it on,
 * choosing a program where a sounding note needs one. Renderer pulls audio from the engine last
 * given to Use, limits it and tells its caller whether there may still be something to hear. Apply
 * and the program methods take no lock themselves: the caller holds api.
 */
#include "platform/midi/synth/Engine.h"

#include <algorithm>

#include "platform/logging/Log.h"
#include "platform/midi/synth/SynthLog.h"

namespace vornic::midi::synth {

std::unique_ptr<Engine> Engine::Load(const SynthSettings& s, const std::filesystem::path& soundFont,
                                     std::string& problem) {
    auto engine = std::make_unique<Engine>();
    engine->settings = new_fluid_settings();
    if (engine->settings) {
        fluid_settings_t* f = engine->settings;
        fluid_settings_setnum(f, "synth.sample-rate", s.sampleRate);
        fluid_settings_setnum(f, "synth.gain", s.gain);
        fluid_settings_setint(f, "synth.polyphony", s.polyphony);
        // A 150 MB SoundFont then costs only the samples of the programs in use.
        fluid_settings_setint(f, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(f, "synth.reverb.active", s.reverb ? 1 : 0);
        fluid_settings_setint(f, "synth.chorus.active", s.chorus ? 1 : 0);
        // A bank is 14 bits, controller 0 its high seven and 32 its low seven: banks 8, 16 and
        // 128 of a SoundFont are all reached (the default reads controller 0 alone).
        fluid_settings_setstr(f, "synth.midi-bank-select", "mma");
        // The settings come first because the synthesizer takes its sample rate from them when it
        // is created.
        engine->synth = new_fluid_synth(f);
    }
    SynthErrorCapture errors;  // the reason below says it
    // The last argument, 0, leaves the channels' presets unassigned, in step with an empty
    // hasProgram. On failure the returning unique_ptr destroys whatever was created.
    if (!engine->synth || fluid_synth_sfload(engine->synth, soundFont.c_str(), 0) == FLUID_FAILED) {
        problem = "it is damaged or of a kind FluidSynth does not read";
        return nullptr;
    }
    return engine;
}

Engine::~Engine() {
    // The synthesizer goes first, as it still refers to the settings.
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
}

void Engine::Apply(uint32_t word) {
    // The whole word is compared, before any masking; -1 means every channel.
    if (word == kCutVoices) {
        fluid_synth_all_sounds_off(synth, -1);
        return;
    }
    const int status = word & 0xFF, channel = status & 0x0F;
    const int data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
    switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, channel, data1);
            break;
        case 0x90:
            // A note on of velocity 0 ends a note, so it loads no samples.
            if (data2 != 0 && !hasProgram[channel]) SelectProgram(channel, 0);
            fluid_synth_noteon(synth, channel, data1, data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, channel, data1, data2);
            break;
        case 0xB0:
            // Each controller replaces only its own seven bits: 1 on controller 0, then 2 on
            // controller 32, give 1 << 7 | 2 = 130.
            if (data1 == 0) bankSelected[channel] = (bankSelected[channel] & 0x7F) | data2 << 7;
            if (data1 == 32) bankSelected[channel] = (bankSelected[channel] & ~0x7F) | data2;
            fluid_synth_cc(synth, channel, data1, data2);
            break;
        case 0xC0:
            SelectProgram(channel, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, channel, data1);
            break;
        case 0xE0:
            // The low seven bits come first: data bytes 0 and 64 give 64 << 7 = 8192, the centre.
            fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
            break;
    }
}

void Engine::SelectProgram(int channel, int program) {
    // Marked even when the preset turns out to be missing, so later notes do not select again and
    // repeat the warning.
    hasProgram[channel] = true;
    fluid_synth_program_change(synth, channel, program);
    // The bank as FluidSynth counts it on this channel (a drum channel's from 128 on), and the
    // preset that plays: another than asked for when the SoundFont has none there.
    int font = 0, bank = 0, asked = 0;
    if (fluid_synth_get_program(synth, channel, &font, &bank, &asked) != FLUID_OK) return;
    fluid_preset_t* plays = fluid_synth_get_channel_preset(synth, channel);
    if (plays && fluid_preset_get_banknum(plays) == bank && fluid_preset_get_num(plays) == program)
        return;
    if (plays)
        qCWarning(lcSynth,
                  "the SoundFont has no preset %d in bank %d: channel %d plays \"%s\" (bank %d, "
                  "program %d)",
                  program, bank, channel + 1, fluid_preset_get_name(plays),
                  fluid_preset_get_banknum(plays), fluid_preset_get_num(plays));
    else
        qCWarning(lcSynth, "the SoundFont has no preset %d in bank %d: channel %d plays nothing",
                  program, bank, channel + 1);
}

void Engine::SelectSound(int channel, int bank, int program) {
    // Both halves precede the program change, because a bank select takes effect only with the
    // next one. Bank 130 is sent as 1 (130 >> 7) and 2 (130 & 0x7F).
    Apply(0xB0 | static_cast<uint32_t>(channel) | static_cast<uint32_t>((bank >> 7) & 0x7F) << 16);
    Apply(0xB0 | static_cast<uint32_t>(channel) | 32u << 8 |
          static_cast<uint32_t>(bank & 0x7F) << 16);
    SelectProgram(channel, program);
}

PresetList Engine::ListPresets() const {
    PresetList list;
    fluid_sfont_t* font = fluid_synth_get_sfont(synth, 0);
    if (!font) return list;
    // The font itself keeps the iteration's position, so two listings must not overlap.
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
        const char* name = fluid_preset_get_name(preset);
        list.push_back({fluid_preset_get_banknum(preset), fluid_preset_get_num(preset),
                        name ? std::string(name) : std::string()});
    }
    std::ranges::sort(list, [](const SoundFontPreset& a, const SoundFontPreset& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
    });
    return list;
}

int Engine::Program(int channel) const {
    int font = 0, bank = 0, program = 0;
    if (!hasProgram[channel] ||
        fluid_synth_get_program(synth, channel, &font, &bank, &program) != FLUID_OK)
        return -1;
    return program;
}

bool Renderer::Render(float* left, float* right, int stride, int frames) {
    // Held for the whole render, so once Use returns the previous engine is no longer being
    // rendered. Query also takes this mutex before api; the order must stay the same.
    std::lock_guard lock(mutex_);
    if (!engine_) {
        // Silence is written at the stride too: with 2, interleaved channels fill samples 0, 2, 4
        // of each pointer.
        for (int i = 0; i < frames; ++i) left[i * stride] = right[i * stride] = 0.0f;
        return false;
    }
    fluid_synth_write_float(engine_->synth, frames, left, 0, stride, right, 0, stride);
    if (limiter_.Apply(left, right, stride, frames) >= kAudible) return true;
    // Silent, but a voice may still be waiting for its attack. The count is exact here, on the
    // thread that renders; while messages are being played it is not idle anyway.
    std::unique_lock api(engine_->api, std::try_to_lock);
    // A lock held elsewhere counts as not idle, so the audio thread answers true instead of
    // waiting.
    return !api || fluid_synth_get_active_voice_count(engine_->synth) > 0;
}

}  // namespace vornic::midi::synth
