/*
 * Holds a fixed table that pairs picture file names with a pixel size and a description, and hands
 * it out as a read-only span. Callers walk the span, so they need neither the array's name nor its
 * length.
 */
#pragma once
// The files of the skin folder and the size in pixels each is drawn for.

#include <span>

namespace vornic::resources {

// The text members are plain pointers to string literals, which keeps the table constexpr and the
// pointers valid for the whole run.
struct SkinFile {
    const char* name;
    int width, height;
    const char* shows;
};

// clang-format off
inline constexpr SkinFile kSkinCatalogue[] = {
    {"main.bmp",   575, 234, "the window's face; its key colour cuts the outline"},
    {"pot.bmp",     76,  18, "track of the sliders mVOL and Sus"},
    {"close_.bmp",  21,   9, "Close or Minimize pressed"},
    {"roll_.bmp",   20,  11, "list and pitch-down button pressed"},
    {"roll.bmp",    20,  11, "list and pitch-down button released"},
    {"rollu_.bmp",  20,  11, "pitch-up button pressed"},
    {"rollu.bmp",   20,  11, "pitch-up button released"},
    {"but_.bmp",    20,  11, "octave button pressed"},
    {"but.bmp",     20,  11, "octave button not selected"},
    {"butl.bmp",    20,  11, "octave button selected"},
    {"bId.bmp",     30,  11, "mode I pressed"},
    {"bIId.bmp",    30,  11, "mode II pressed"},
    {"bI_.bmp",     30,  11, "mode I selected"},
    {"bII.bmp",     30,  11, "mode II not selected"},
    {"bI.bmp",      30,  11, "mode I not selected"},
    {"bII_.bmp",    30,  11, "mode II selected"},
    {"stopd.bmp",   30,  11, "panic pressed"},
};
// clang-format on

inline std::span<const SkinFile> SkinCatalogue() {
    // The array has static storage, so the span stays valid after the return and its length
    // follows the table.
    return kSkinCatalogue;
}

}  // namespace vornic::resources
