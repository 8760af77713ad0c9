#pragma once
// The controllers a player reaches for, beside the modulation and the pedals: each a knob of the
// Controllers window, kept under Options by its name, and sent again after every program change
// once it has been set (a new instrument, channel or output starts without it).

#include <array>
#include <cstdint>
#include <string_view>

namespace vornic {

struct ControllerKnob {
    std::string_view name;  // as the window and the stored value name it
    uint8_t controller;
    uint8_t byDefault;  // where General MIDI devices start it
};

inline constexpr std::array<ControllerKnob, 5> kControllerKnobs = {{
    {"Volume", 7, 100},
    {"Pan", 10, 64},
    {"Expression", 11, 127},
    {"Reverb", 91, 40},
    {"Chorus", 93, 0},
}};

}  // namespace vornic
