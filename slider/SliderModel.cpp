/*
 * Converts between a thumb position in twips and a value, using a whole number of units per twip
 * derived from the range and the thumb's free travel. ASetValue and MoveTo start from a number and
 * place the thumb; the mouse handlers that move the thumb place it first and let RefreshValue
 * derive the number. Both directions recompute the units before using them, so a new range takes
 * effect only then. Resizing and skinning can return the thumb to the start, but leave the value
 * alone.
 */
#include "slider/SliderModel.h"

#include <cmath>
#include <limits>

namespace dravex {

using vornic::Variant;

namespace {
constexpr AxisTraits kTraits[] = {
    // PosBar: 22 x 117 track, 14 x 22 thumb, thumb's Left 69 twips after every resize.
    {Axis::Vertical, 22, 117, 14, 22, 69, true, 69},
    // VPosBar: 76 x 18 track, 22 x 14 thumb, thumb's Top 50 twips until a skin changes it.
    {Axis::Horizontal, 76, 18, 22, 14, 50, false, 0},
};
}  // namespace

const AxisTraits& TraitsOf(Axis axis) {
    // The index relies on kTraits listing the vertical entry first.
    return kTraits[axis == Axis::Vertical ? 0 : 1];
}

SliderModel::SliderModel(Axis axis, float pixelTwips)
    : traits_(&TraitsOf(axis)), pixelTwips_(pixelTwips) {
    const AxisTraits& t = *traits_;
    track_ = {0, 0, t.trackWidthPx * pixelTwips_, t.trackHeightPx * pixelTwips_};
    thumb_ = {0, 0, t.thumbWidthPx * pixelTwips_, t.thumbHeightPx * pixelTwips_};
    if (axis == Axis::Vertical)
        thumb_.left = t.thumbCross;
    else
        thumb_.top = t.thumbCross;
    controlWidth_ = track_.width;
    controlHeight_ = track_.height;
    RefreshValue();
}

float SliderModel::L() const {
    return GetAxis() == Axis::Vertical ? track_.height : track_.width;
}
float SliderModel::h() const {
    return GetAxis() == Axis::Vertical ? thumb_.height : thumb_.width;
}
float SliderModel::T() const {
    return GetAxis() == Axis::Vertical ? thumb_.top : thumb_.left;
}
void SliderModel::SetT(float t) {
    (GetAxis() == Axis::Vertical ? thumb_.top : thumb_.left) = t;
}

void SliderModel::SetThumbSize(float width, float height) {
    thumb_.width = width;
    thumb_.height = height;
}

// range / Travel, ties to even; kept as it was when the division cannot be done.
bool SliderModel::ComputeUnitsPerTwip() {
    // travel_ is stored even when the division is then refused, so it can read 0 while the units
    // keep their earlier number.
    travel_ = L() - h();
    auto range = range_.ToDouble();
    if (!range || travel_ == 0) return false;
    double units = vornic::RoundHalfEven(range.value / travel_);
    // The negated test makes NaN fail as well; casting a double outside int32_t would be
    // undefined.
    if (!(units >= std::numeric_limits<int32_t>::min() &&
          units <= std::numeric_limits<int32_t>::max()))
        return false;
    unitsPerTwip_ = static_cast<int32_t>(units);
    return true;
}

void SliderModel::RefreshValue() {
    ComputeUnitsPerTwip();
    value_ = Variant::Double(static_cast<double>(T()) * unitsPerTwip_);
    // A range that is not a number cannot be compared; the clamps are skipped then.
    if (auto range = range_.ToDouble(); range && value_.GetNumber() > range.value) value_ = range_;
    // Comes after the upper clamp so that a negative range also ends at 0: with range -2025 and
    // the thumb at 0, the value becomes -2025, then 0.
    if (auto v = value_.ToDouble(); v && v.value < 0) value_ = Variant::Int16(0);
}

void SliderModel::ASetValue(int32_t vZVAL) {
    ComputeUnitsPerTwip();
    // Zero units leave the thumb where it is. Rounded units can miss the end: 127000 / 157 is
    // 808.917 of 810 twips.
    if (unitsPerTwip_ != 0) SetT(static_cast<float>(static_cast<double>(vZVAL) / unitsPerTwip_));
    if (T() < 0) SetT(0);
    if (T() > L() - h()) SetT(L() - h());
    // Stored unclamped: 200000 over a range of 127000 stops the thumb at 810 but remains the value
    // until a refresh.
    value_ = Variant::Int32(vZVAL);
}

void SliderModel::MoveTo(double value) {
    if (auto range = range_.ToDouble(); range && value > range.value) value = range.value;
    if (!(value >= 0)) value = 0;  // NaN too
    const double whole = vornic::RoundHalfEven(value);
    // Negatives are gone by now, so only the upper limit needs guarding before the cast.
    ASetValue(whole > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                          : static_cast<int32_t>(whole));
    Raise(SliderEvent::OnScroll);
}

void SliderModel::ThumbPress(int button, float p) {
    grabOffset_ = p;
    if (button == kRightButton) Raise(SliderEvent::OnClickMe);
}

void SliderModel::ThumbMove(int buttons, float p) {
    // Equality, not a bit test: left held together with another button is no drag.
    const bool leftAlone = buttons == kLeftButton;
    if (leftAlone) {
        const float far = L() - h();
        // Within a twip of an end the thumb snaps there, then steps one twip inward if the pointer
        // has passed the grab point; from there the next move takes the last branch.
        if (T() < 1) {
            SetT(0);
            if (p > grabOffset_) SetT(1);
        } else if (T() > far - 1) {
            SetT(far);
            if (p < grabOffset_) SetT(far - 1);
        } else {
            // p is relative to the thumb, so the difference is added to its position: at 400,
            // grabbed at 120, a pointer at 150 gives 429.
            SetT(T() + p - grabOffset_ - 1);
        }
        KeepThumbInTrack();
    }
    RefreshValue();
    if (leftAlone) Raise(SliderEvent::OnScroll);
}

void SliderModel::TrackPress(int button, float p) {
    if (button == kLeftButton) {
        const float half = h() / 2;
        // Grabbing the middle lets TrackMove continue the drag with the thumb centred on the
        // pointer.
        grabOffset_ = half;
        if (half < p && p < L() - h() - half)
            SetT(p - half);
        else if (p <= half)
            SetT(0);
        else
            SetT(L() - h());
    }
    RefreshValue();
    Raise(SliderEvent::OnScroll);
}

void SliderModel::TrackMove(int buttons, float p) {
    const bool leftAlone = buttons == kLeftButton;
    if (leftAlone) {
        if (T() < 1) {
            if (p < 1)
                SetT(0);
            else if (p > grabOffset_)
                SetT(1);
        } else if (grabOffset_ < p && p < L() - grabOffset_) {
            // Here p is relative to the track, so this is the new position itself: 400 - 165 =
            // 235.
            SetT(p - grabOffset_);
        } else if (T() > L() - h() - 1) {
            SetT(L() - h());
        } else {
            SetT(p - grabOffset_);
        }
        KeepThumbInTrack();
    }
    RefreshValue();
    if (leftAlone) Raise(SliderEvent::OnScroll);
}

// A fast drag can carry the thumb past an end in one move; it stops at that end instead of
// leaving all but a sliver of itself outside the track until the next move.
void SliderModel::KeepThumbInTrack() {
    // The start is checked last, so a thumb longer than the track rests at 0.
    if (T() > L() - h()) SetT(L() - h());
    if (T() < 0) SetT(0);
}

void SliderModel::Resize() {
    track_.left = 0;
    track_.top = 0;
    if (traits_->resizeSetsCross) {
        thumb_.top = 0;
        thumb_.left = traits_->resizeCross;
    } else {
        thumb_.left = 0;
    }
    SetControlWidth(track_.width);
    SetControlHeight(track_.height);
}

void SliderModel::SetControlWidth(float w) {
    if (w == controlWidth_) return;
    // Must be stored before Resize, which calls back here with the track's width; the equality
    // test above then ends the recursion.
    controlWidth_ = w;
    Resize();
}

void SliderModel::SetControlHeight(float h) {
    if (h == controlHeight_) return;
    controlHeight_ = h;
    Resize();
}

void SliderModel::SetControlSize(float width, float height) {
    if (width == controlWidth_ && height == controlHeight_) return;
    controlWidth_ = width;
    controlHeight_ = height;
    Resize();
}

void SliderModel::ApplySkin(const Rect* newTrack, int16_t crossPos) {
    if (newTrack) {
        track_.width = newTrack->width;
        track_.height = newTrack->height;
    }
    // The offsets go in before the size calls because a vertical resize overwrites thumb_.left
    // with resizeCross; crossPos survives there only if the size is unchanged.
    if (GetAxis() == Axis::Vertical) {
        thumb_.top = 0;
        thumb_.left = crossPos;
    } else {
        thumb_.top = crossPos;
        thumb_.left = 0;
    }
    SetControlWidth(track_.width);
    SetControlHeight(track_.height);
}

}  // namespace dravex
