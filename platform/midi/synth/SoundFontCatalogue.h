#pragma once
// Where the synthesizer finds its SoundFont: the folders a system keeps General MIDI SoundFonts
// in, the search through them, and the check of a file's header that tells a SoundFont from
// anything else before FluidSynth is asked to load it.

#include <filesystem>
#include <string>
#include <vector>

namespace vornic::midi {

// Where SoundFonts are looked for, in order.
std::vector<std::filesystem::path> DefaultSoundFontFolders();
// The first SoundFont: "default-GM.sf2" of a folder before its other .sf2 files (by name),
// earlier folders first. Empty when there is none.
std::filesystem::path FindSoundFont(const std::vector<std::filesystem::path>& folders);
// The SoundFont to play: `stored` when that file is there, otherwise the one the search finds;
// `missing` gets `stored` when it names a file that is not there, and is cleared otherwise.
std::filesystem::path ChooseSoundFont(const std::filesystem::path& stored,
                                      const std::vector<std::filesystem::path>& folders,
                                      std::filesystem::path& missing);

// What makes a file a SoundFont that FluidSynth can load: a RIFF file of form "sfbk" (SoundFont 2
// and 3) or "DLS ". Empty when it is one; otherwise why not, in words for the user ("it is not
// a SoundFont").
std::string SoundFontProblem(const std::filesystem::path& file);

}  // namespace vornic::midi
