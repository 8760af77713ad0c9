#pragma once
// The life of the main window PL: Load (start-up), Activate (every activation; the restore of
// the stored settings on the first) and QueryUnload (save, stop the MIDI output, end).
//
// Four departures from the plain reading of the lifecycle, each because the plain one loses
// the user's work:
//  - a setting that was never stored leaves its default in place instead of applying 0 (a
//    first run would otherwise play every note with velocity 0, i.e. silently);
//  - only the first activation resets the sliders, so a look at the About window keeps the
//    user's volume and release;
//  - a restored place wholly off every screen keeps the window where it was first shown;
//  - where the window system does not tell the window's place (Wayland), the close keeps the
//    stored Top and Left instead of writing 0, 0 over them.

#include <QColor>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/variant/Variant.h"
#include "player/engine/MidiPort.h"
#include "player/handlers/Panel.h"

namespace vornic {

class PL;
struct PlayerState;

class Lifecycle {
  public:
    // `port` runs the start-up checks and stops the output; `panel` is what the start-up and
    // the restore set through the user's own handlers. `endProgram` ends the process at once
    // with the exit status it is given; tests pass one that returns, and the lifecycle then
    // stops where the program would have ended.
    Lifecycle(PL& pl, PlayerState& state, registry::Registry& reg, MidiPort& port, Panel& panel,
              std::function<void(int status)> endProgram);

    // The lifecycle's events. Load returns false when a start-up check failed.
    bool Load();
    void Activate();
    void QueryUnload(bool& cancel, int unloadMode);

    // Where the screens are, in pixels; unless a test sets them, the desktop's screens at the
    // moment of the restore.
    void SetScreens(std::vector<QRect> screens) { screens_ = std::move(screens); }
    // Whether the window's place can be read at the close; unless a test sets it, what the
    // window system allows.
    void SetPlaceReadable(bool readable) { placeReadable_ = readable; }

    // Fixed values of the lifecycle.
    static constexpr int16_t kTrackTopPos = 35;
    static constexpr int kStartOctaveButton = 4;
    static constexpr int32_t kVolumeRange = 127000;
    static constexpr int32_t kVolumeDefault = 127000;
    static constexpr int32_t kSustainRange = 250000;
    static constexpr int32_t kSustainDefault = 50000;
    // Exit statuses: a close, and a start that a check refused.
    static constexpr int kClosed = 0;
    static constexpr int kRefusedToStart = 1;

  private:
    Variant ReadSetting(const char* name) const;
    void WriteSetting(const char* name, const std::string& text);
    void Restore();
    void RestorePlace();
    // The screen that shares the most of `pixels`; none when no screen shares any.
    std::optional<QRect> ScreenTouchedMost(const QRect& pixels) const;
    void End(int status);

    PL& pl_;
    PlayerState& state_;
    registry::Registry& reg_;
    MidiPort& port_;
    Panel& panel_;
    std::function<void(int status)> endProgram_;
    std::vector<QRect> screens_;
    std::optional<bool> placeReadable_;
    bool ended_ = false;
};

}  // namespace vornic
