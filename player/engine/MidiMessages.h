#pragma once
// The MIDI short messages the player sends, packed into one 32-bit word: status byte lowest,
// then the two data bytes, top byte 0. Everything goes out on MIDI channel 1.

#include <array>
#include <cstdint>
#include <string_view>

namespace vornic {

inline constexpr uint8_t kNoteOnStatus = 0x90;
inline constexpr uint8_t kNoteOffStatus = 0x80;
inline constexpr uint8_t kProgramChangeStatus = 0xC0;
inline constexpr uint8_t kControlChangeStatus = 0xB0;
inline constexpr uint8_t kSustainController = 64;  // 127 pedal down, 0 up

constexpr uint32_t ShortMessage(uint8_t status, uint8_t data1, uint8_t data2 = 0) {
    return status + data1 * 256u + data2 * 65536u;
}

constexpr uint32_t NoteOnMessage(uint8_t note, uint8_t velocity) {
    return ShortMessage(kNoteOnStatus, note, velocity);
}
// Note offs always carry velocity 0.
constexpr uint32_t NoteOffMessage(uint8_t note) {
    return ShortMessage(kNoteOffStatus, note);
}
constexpr uint32_t ProgramChangeMessage(uint8_t program) {
    return ShortMessage(kProgramChangeStatus, program);
}
constexpr uint32_t SustainPedalMessage(bool down) {
    return ShortMessage(kControlChangeStatus, kSustainController, down ? 127 : 0);
}

// Every kind of message the player sends; the device reset is the fourth thing it does to the
// port, and is not a short message.
struct MessageKind {
    std::string_view name;
    uint8_t status;
    std::string_view data1;
    std::string_view data2;
};

inline constexpr std::array<MessageKind, 4> kMessageCatalogue = {{
    {"Note on", kNoteOnStatus, "note number", "velocity 0-127"},
    {"Note off", kNoteOffStatus, "note number", "0"},
    {"Program change", kProgramChangeStatus, "program number 0-127", "0"},
    {"Sustain pedal (control change)", kControlChangeStatus, "64", "127 down, 0 up"},
}};

}  // namespace vornic
