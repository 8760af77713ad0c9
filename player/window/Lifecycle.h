#pragma once
// The life of the main window PL: Load (start-up), Activate (every activation; the restore of
// the stored settings on the first) and QueryUnload (save, stop the MIDI output, end).
//
// Three departures from the plain reading of the lifecycle, each because the plain one loses
// the user's work:
//  - a setting that was never stored leaves its default in place instead of applying 0 (a
//    first run would otherwise play every note with velocity 0, i.e. silently);
//  - only the first activation resets the sliders, so a look at the About window keeps the
//    user's volume and release;
//  - a restored place wholly off every screen keeps the window where it was first shown.

#include <QColor>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/variant/Variant.h"

namespace vornic {

class PL;
struct PlayerState;

// The calls the lifecycle makes outside the window: the start-up checks, the MIDI output, the
// sound controls' handlers (run as procedures with button 1, no shift, position 0, 0) and the
// two sliders by their member names. The program forwards them to the real parts.
class LifecycleCalls {
  public:
    enum class Slider { mVOL, Sus };
    virtual ~LifecycleCalls() = default;

    virtual bool CheckPrevInstance() = 0;
    virtual bool CheckMidiDevices() = 0;
    virtual bool OpenMidiOut() = 0;
    virtual void midiOutReset() = 0;
    virtual void midiOutClose() = 0;

    virtual void Image4_MouseUp(int index) = 0;  // octave buttons
    virtual void Image8_MouseUp(int index) = 0;  // mode buttons
    virtual void List1_MouseUp() = 0;            // instrument list
    virtual void mVOL_OnScroll() = 0;
    virtual void Sus_OnScroll() = 0;

    virtual void ASelBackground1(Slider s, const std::string& path, int16_t topPos) = 0;
    virtual void gRange(Slider s, const Variant& range) = 0;
    virtual bool ASetValue(Slider s, const Variant& value) = 0;
    virtual Variant BValue(Slider s) = 0;
};

class Lifecycle {
  public:
    // `endProgram` ends the process at once; tests pass one that returns, and the lifecycle
    // then stops where the program would have ended.
    Lifecycle(PL& pl, PlayerState& state, registry::Registry& reg, LifecycleCalls& calls,
              std::function<void()> endProgram);

    // The lifecycle's events. Load returns false when a start-up check failed.
    bool Load();
    void Activate();
    void QueryUnload(bool& cancel, int unloadMode);

    // Where the screens are, in pixels; unless a test sets them, the desktop's screens at the
    // moment of the restore.
    void SetScreens(std::vector<QRect> screens) { screens_ = std::move(screens); }

    // Fixed values of the lifecycle.
    static constexpr int16_t kTrackTopPos = 35;
    static constexpr int kStartOctaveButton = 4;
    static constexpr int32_t kVolumeRange = 127000;
    static constexpr int32_t kVolumeDefault = 127000;
    static constexpr int32_t kSustainRange = 250000;
    static constexpr int32_t kSustainDefault = 50000;

  private:
    Variant ReadSetting(const char* name) const;
    void WriteSetting(const char* name, const std::string& text);
    void Restore();
    void RestorePlace();
    bool OnSomeScreen(const QRect& pixels) const;
    void End();

    PL& pl_;
    PlayerState& state_;
    registry::Registry& reg_;
    LifecycleCalls& calls_;
    std::function<void()> endProgram_;
    std::vector<QRect> screens_;
    bool ended_ = false;
};

}  // namespace vornic
