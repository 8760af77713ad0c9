#pragma once
// The value and geometry of one slider, without any drawing: the track picture at the control's
// corner, the thumb inside it, the range and the value, and what the mouse does to them.
// Every length is in twips. The along-axis names (L, h, T) follow the slider's axis: vertical
// for PosBar, horizontal for VPosBar.

#include <cstdint>
#include <functional>

#include "platform/variant/Variant.h"

namespace dravex {

enum class Axis { Vertical, Horizontal };

// What differs between the two classes; the picture sizes are in pixels.
struct AxisTraits {
    Axis axis;
    int trackWidthPx, trackHeightPx;
    int thumbWidthPx, thumbHeightPx;
    float thumbCross;      // the thumb's cross-axis offset at creation, twips
    bool resizeSetsCross;  // PosBar puts the thumb's Left to 69 twips on every resize
    float resizeCross;
};
const AxisTraits& TraitsOf(Axis axis);

// Buttons as the other system numbers them: a press reports one, a move the set held.
enum MouseButton : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

enum class SliderEvent { OnScroll = 1, OnClickMe = 2 };

struct Rect {
    float left = 0, top = 0, width = 0, height = 0;
};

class SliderModel {
  public:
    // pixelTwips: twips per screen pixel, which gives the pictures their size in twips.
    SliderModel(Axis axis, float pixelTwips);

    Axis GetAxis() const { return traits_->axis; }
    float PixelTwips() const { return pixelTwips_; }

    // Raised synchronously from the mouse handlers, after the value is refreshed.
    std::function<void(SliderEvent)> raise;

    // State.
    const vornic::Variant& Range() const { return range_; }
    void SetRange(const vornic::Variant& range) { range_ = range; }  // nothing else changes
    const vornic::Variant& Value() const { return value_; }
    float Travel() const { return travel_; }
    int32_t UnitsPerTwip() const { return unitsPerTwip_; }
    float GrabOffset() const { return grabOffset_; }

    // Geometry: the track relative to the control, the thumb relative to the track.
    const Rect& Track() const { return track_; }
    const Rect& Thumb() const { return thumb_; }
    float ControlWidth() const { return controlWidth_; }
    float ControlHeight() const { return controlHeight_; }
    float L() const;  // the track's along-axis length
    float h() const;  // the thumb's along-axis length
    float T() const;  // the thumb's along-axis position
    void SetT(float t);

    void RefreshValue();
    void ASetValue(int32_t vZVAL);
    // A move to `value`, kept between 0 and the range, made by an assistive technology for its
    // user: the thumb goes where ASetValue puts it, the value is exactly the one asked for, and
    // OnScroll is raised as for a move with the mouse.
    void MoveTo(double value);

    // Mouse handlers; p is the pointer's along-axis coordinate relative to the picture.
    void ThumbPress(int button, float p);
    void ThumbMove(int buttons, float p);
    void TrackPress(int button, float p);
    void TrackMove(int buttons, float p);

    // The host (or the skin method) gives the control a size; it ends up as large as the track.
    void SetControlSize(float width, float height);
    // The skin method: newTrack is the loaded picture's size in twips, or null when the file
    // could not be loaded; crossPos is LeftPos (PosBar) or TopPos (VPosBar), in twips.
    void ApplySkin(const Rect* newTrack, int16_t crossPos);

    // Sizes of the pictures (tests and the view).
    void SetThumbSize(float width, float height);

  private:
    bool ComputeUnitsPerTwip();
    void KeepThumbInTrack();
    void Resize();
    void SetControlWidth(float w);
    void SetControlHeight(float h);
    void Raise(SliderEvent e) {
        if (raise) raise(e);
    }

    const AxisTraits* traits_;
    float pixelTwips_;
    vornic::Variant range_;
    vornic::Variant value_ = vornic::Variant::Double(0);
    float travel_ = 0;
    int32_t unitsPerTwip_ = 0;
    float grabOffset_ = 0;
    Rect track_;
    Rect thumb_;
    float controlWidth_ = 0;
    float controlHeight_ = 0;
};

}  // namespace dravex
