#pragma once
// Reads back a recording of the MIDI file recorder (format 0, one track): its channel messages
// as the player's packed words, with their ticks (milliseconds). Only what the recorder writes
// is understood; anything else leaves `valid` false.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vornic::test {

struct RecordedMessage {
    uint64_t tick;
    uint32_t word;
};

struct Recording {
    bool valid = false;
    std::vector<RecordedMessage> messages;
    std::vector<uint32_t> Words() const {
        std::vector<uint32_t> words;
        for (const auto& m : messages) words.push_back(m.word);
        return words;
    }
};

inline Recording ReadRecording(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    Recording r;
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | b[at + static_cast<size_t>(i)];
        return v;
    };
    if (b.size() < 22 || std::string(b.begin(), b.begin() + 4) != "MThd" || be(8, 2) != 0 ||
        std::string(b.begin() + 14, b.begin() + 18) != "MTrk")
        return r;
    const size_t end = 22 + be(18, 4);
    if (end > b.size()) return r;
    size_t at = 22;
    uint64_t tick = 0;
    while (at < end) {
        uint32_t delta = 0;
        do delta = delta << 7 | (b[at] & 0x7F);
        while (b[at++] & 0x80 && at < end);
        tick += delta;
        const uint8_t status = b[at++];
        if (status == 0xFF) {  // a meta event: type, length, data
            const uint8_t type = b[at++];
            const uint8_t length = b[at++];
            at += length;
            if (type == 0x2F) {
                r.valid = at == end;
                return r;
            }
            continue;
        }
        const bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
        uint32_t word = status | uint32_t(b[at++]) << 8;
        if (!oneByte) word |= uint32_t(b[at++]) << 16;
        r.messages.push_back({tick, word});
    }
    return r;
}

}  // namespace vornic::test
