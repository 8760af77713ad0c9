#pragma once
// The sound panel as the start-up and the restore drive it: the handlers that the user's own
// actions run, called as procedures (button 1, no shift keys, position 0, 0), and the two
// sliders, called late-bound by their member names. SoundControls and the sliders implement it.

#include <cstdint>
#include <string>

#include "platform/com/Com.h"
#include "platform/variant/Variant.h"

namespace vornic {

// The calls the player makes on a slider control.
class SliderCalls {
  public:
    virtual ~SliderCalls() = default;
    // Loads a skin picture into the track, the thumb's top TopPos twips below the track's.
    virtual void ASelBackground1(const std::string& path, int16_t topPos) = 0;
    // gRange write: the value at the far end of the track.
    virtual void SetRange(const Variant& range) = 0;
    // Places the thumb for the value and makes BValue read it; raises no OnScroll.
    virtual com::HRESULT ASetValue(const Variant& value) = 0;
    // The value in range units; an error value when the call fails.
    virtual Variant BValue() = 0;
};

class Panel {
  public:
    virtual ~Panel() = default;
    // The octave buttons' release: button `index` lit, OctaveShift (index - 3) * 12.
    virtual void SelectOctave(int index) = 0;
    // The mode buttons' release: 0 mode I, 1 mode II, any other index nothing.
    virtual void SelectLayout(int index) = 0;
    // The instrument list's release: names the selected entry, sends its program change.
    virtual void ApplyInstrument() = 0;
    // The sliders' OnScroll: Velocity and SustainTime from the sliders' values.
    virtual void TakeVelocity() = 0;
    virtual void TakeReleaseTime() = 0;

    virtual SliderCalls& mVOL() = 0;
    virtual SliderCalls& Sus() = 0;
};

}  // namespace vornic
