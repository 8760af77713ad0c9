#pragma once
// Every settings area of the player, each a typed object over the store that reads and writes
// through RG. PlayerParts holds one and hands each part the areas it uses; nothing else touches
// the store. A new area is a class beside these and a member here.
//
// The window's own eight settings (Top, Left, the mode, the instrument ...) are the lifecycle's,
// read and written one by one through RG as the window's start-up and shut-down describe them.

#include "platform/registry/Registry.h"
#include "player/settings/DeviceStore.h"
#include "player/settings/OptionsStore.h"
#include "player/settings/PlayingStore.h"
#include "player/settings/SynthStore.h"

namespace vornic {

struct PlayerSettings {
    explicit PlayerSettings(registry::Registry& reg)
        : synth(reg), devices(reg, synth), options(reg), playing(reg) {}
    PlayerSettings(const PlayerSettings&) = delete;
    PlayerSettings& operator=(const PlayerSettings&) = delete;

    SynthStore synth;
    DeviceStore devices;
    OptionsStore options;
    PlayingStore playing;
};

}  // namespace vornic
