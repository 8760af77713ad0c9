#pragma once
// The MIDI short messages the player sends, packed into one 32-bit word: status byte lowest,
// then the two data bytes, top byte 0. They are formed on MIDI channel 1; the output puts them
// on the channel chosen.

#include <array>
#include <cstdint>
#include <string_view>

namespace vornic {

inline constexpr uint8_t kNoteOnStatus = 0x90;
inline constexpr uint8_t kNoteOffStatus = 0x80;
inline constexpr uint8_t kProgramChangeStatus = 0xC0;
inline constexpr uint8_t kControlChangeStatus = 0xB0;
inline constexpr uint8_t kPitchBendStatus = 0xE0;
inline constexpr uint8_t kSustainController = 64;    // 127 pedal down, 0 up
inline constexpr uint8_t kModulationController = 1;  // the modulation wheel, 0-127
inline constexpr uint8_t kSostenutoController = 66;  // 127 down: holds the notes sounding now
inline constexpr uint8_t kSoftController = 67;       // 127 down: softer
// Bank select: the bank's high seven bits on controller 0, its low seven on controller 32; the
// next program change picks its program from that bank.
inline constexpr uint8_t kBankSelectController = 0;
inline constexpr uint8_t kBankSelectLowController = 32;
inline constexpr int kHighestBank = 16383;
// Pitch bend values are 14 bits; the centre bends nothing. The range they span is the
// device's, two semitones either way unless it was told otherwise.
inline constexpr int kPitchBendCentre = 8192;
inline constexpr int kPitchBendTop = 16383;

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
constexpr uint32_t ControlChangeMessage(uint8_t controller, uint8_t value) {
    return ShortMessage(kControlChangeStatus, controller & 0x7F, value & 0x7F);
}
constexpr uint32_t SustainPedalMessage(bool down) {
    return ShortMessage(kControlChangeStatus, kSustainController, down ? 127 : 0);
}
constexpr uint32_t ModulationMessage(uint8_t value) {
    return ShortMessage(kControlChangeStatus, kModulationController, value & 0x7F);
}
// `value` 0-16383: the low seven bits first, then the high seven.
constexpr uint32_t PitchBendMessage(int value) {
    return ShortMessage(kPitchBendStatus, static_cast<uint8_t>(value & 0x7F),
                        static_cast<uint8_t>((value >> 7) & 0x7F));
}

// Every kind of message the player sends; the device reset is the fourth thing it does to the
// port, and is not a short message.
struct MessageKind {
    std::string_view name;
    uint8_t status;
    std::string_view data1;
    std::string_view data2;
};

inline constexpr std::array<MessageKind, 8> kMessageCatalogue = {{
    {"Note on", kNoteOnStatus, "note number", "velocity 0-127"},
    {"Note off", kNoteOffStatus, "note number", "0"},
    {"Program change", kProgramChangeStatus, "program number 0-127", "0"},
    {"Sustain pedal (control change)", kControlChangeStatus, "64", "127 down, 0 up"},
    {"Modulation (control change)", kControlChangeStatus, "1", "0-127"},
    {"Pitch bend", kPitchBendStatus, "low 7 bits", "high 7 bits; 8192 centre"},
    {"Bank select (control change)", kControlChangeStatus, "0, then 32",
     "the bank's high 7 bits, then its low 7 bits"},
    {"Other controller (control change)", kControlChangeStatus, "controller 0-127", "0-127"},
}};

}  // namespace vornic
