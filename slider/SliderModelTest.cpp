#include <gtest/gtest.h>

#include <cmath>

#include "slider/SliderModel.h"

namespace dravex {
namespace {

using vornic::Variant;

// The horizontal slider at 96 dots per inch: L = 1140, h = 330 twips.
struct Horizontal : ::testing::Test {
    SliderModel m{Axis::Horizontal, 15};
    std::vector<SliderEvent> events;
    void SetUp() override {
        m.raise = [this](SliderEvent e) { events.push_back(e); };
    }
};

TEST_F(Horizontal, CreationState) {
    EXPECT_EQ(m.L(), 1140);
    EXPECT_EQ(m.h(), 330);
    EXPECT_EQ(m.Thumb().top, 50);
    EXPECT_EQ(m.UnitsPerTwip(), 0);
    EXPECT_EQ(m.Value(), Variant::Double(0));
    EXPECT_TRUE(m.Range().IsEmpty());
    EXPECT_EQ(m.ControlWidth(), 1140);
    EXPECT_EQ(m.ControlHeight(), 270);
}

TEST_F(Horizontal, WorkedExample) {
    m.SetRange(Variant::Int32(127000));
    m.ASetValue(127000);
    EXPECT_EQ(m.Travel(), 810);
    EXPECT_EQ(m.UnitsPerTwip(), 157);
    EXPECT_NEAR(m.T(), 808.917f, 0.001);
    EXPECT_EQ(m.Value(), Variant::Int32(127000));
    // Dragged to the far end: 810 x 157 = 127170 comes back as the range itself.
    m.SetT(810);
    m.RefreshValue();
    EXPECT_EQ(m.Value(), Variant::Int32(127000));
    m.SetT(400);
    m.RefreshValue();
    EXPECT_EQ(m.Value(), Variant::Double(400.0 * 157));
    EXPECT_TRUE(events.empty());
}

TEST_F(Horizontal, AMoveByAnAssistiveTechnologyStaysInRangeAndRaisesOnScroll) {
    m.SetRange(Variant::Int32(127000));
    struct Case {
        double asked;
        int32_t value;
        float thumb;
    } cases[] = {
        {63500, 63500, 63500.0f / 157},
        {63500.5, 63500, 63500.0f / 157},
        {200000, 127000, 127000.0f / 157},
        {-5, 0, 0},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        events.clear();
        m.MoveTo(c.asked);
        EXPECT_EQ(m.Value(), Variant::Int32(c.value)) << c.asked;
        EXPECT_NEAR(m.T(), c.thumb, 0.01) << c.asked;
        EXPECT_EQ(events, std::vector<SliderEvent>{SliderEvent::OnScroll}) << c.asked;
    }
}

TEST_F(Horizontal, UnitsPerTwipRoundsHalvesToEven) {
    // 810 x 156.5 and 810 x 157.5: the halves go to the even neighbour.
    struct Case {
        double range;
        int32_t units;
    } cases[] = {{126765, 156}, {127575, 158}, {810 * 2.5, 2}, {810 * 3.5, 4}, {-810 * 2.5, -2}};
    for (const Case& c : cases) {
        m.SetRange(Variant::Double(c.range));
        m.RefreshValue();
        EXPECT_EQ(m.UnitsPerTwip(), c.units) << c.range;
    }
}

TEST_F(Horizontal, ASetValueEdgeCases) {
    // Before any range: the thumb stays, the value is the argument; a refresh makes it 0.
    m.SetT(100);
    m.ASetValue(5000);
    EXPECT_EQ(m.T(), 100);
    EXPECT_EQ(m.Value(), Variant::Int32(5000));
    m.SetT(0);
    m.RefreshValue();
    EXPECT_EQ(m.Value().GetNumber(), 0);

    m.SetRange(Variant::Int32(127000));
    m.ASetValue(200000);  // above the range: far end, value unchanged
    EXPECT_EQ(m.T(), 810);
    EXPECT_EQ(m.Value(), Variant::Int32(200000));
    m.ASetValue(-5);  // negative: start, value unchanged
    EXPECT_EQ(m.T(), 0);
    EXPECT_EQ(m.Value(), Variant::Int32(-5));
}

TEST_F(Horizontal, RangeWriteAloneChangesNothing) {
    m.SetRange(Variant::Int32(127000));
    m.ASetValue(50000);
    const float t = m.T();
    m.SetRange(Variant::Int32(250000));
    EXPECT_EQ(m.T(), t);
    EXPECT_EQ(m.Value(), Variant::Int32(50000));
    EXPECT_EQ(m.UnitsPerTwip(), 157);
    m.RefreshValue();
    EXPECT_EQ(m.UnitsPerTwip(), 309);  // 250000 / 810 = 308.6
}

TEST_F(Horizontal, RefreshKindsAndFailedDivisions) {
    m.SetRange(Variant::Text("127000"));  // a numeric text counts as its number
    m.SetT(810);
    m.RefreshValue();
    EXPECT_EQ(m.UnitsPerTwip(), 157);
    EXPECT_EQ(m.Value(), Variant::Text("127000"));  // a copy of the range, of its kind

    m.SetT(-20);  // before the start
    m.RefreshValue();
    EXPECT_EQ(m.Value(), Variant::Int16(0));

    m.SetRange(Variant::Text("abc"));  // not a number: the units stay
    m.RefreshValue();
    EXPECT_EQ(m.UnitsPerTwip(), 157);

    m.SetRange(Variant::Int32(127000));
    m.SetThumbSize(1140, 210);  // as long as the track: Travel 0, the units stay
    m.RefreshValue();
    EXPECT_EQ(m.Travel(), 0);
    EXPECT_EQ(m.UnitsPerTwip(), 157);
}

TEST_F(Horizontal, ResizeSnapsToTrackAndPutsThumbAtStart) {
    m.SetRange(Variant::Int32(127000));
    m.ASetValue(60000);
    m.SetControlSize(3000, 1000);
    EXPECT_EQ(m.ControlWidth(), 1140);
    EXPECT_EQ(m.ControlHeight(), 270);
    EXPECT_EQ(m.T(), 0);
    EXPECT_EQ(m.Thumb().top, 50);
    EXPECT_EQ(m.Value(), Variant::Int32(60000));
}

TEST_F(Horizontal, ThumbPressOnlyGrabs) {
    m.SetRange(Variant::Int32(127000));
    m.ASetValue(60000);
    const float t = m.T();
    m.ThumbPress(kLeftButton, 120);
    EXPECT_EQ(m.GrabOffset(), 120);
    EXPECT_TRUE(events.empty());
    m.ThumbPress(kRightButton, 40);
    EXPECT_EQ(m.GrabOffset(), 40);
    EXPECT_EQ(events, std::vector<SliderEvent>{SliderEvent::OnClickMe});
    m.ThumbPress(kMiddleButton, 10);
    EXPECT_EQ(m.GrabOffset(), 10);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(m.T(), t);
    EXPECT_EQ(m.Value(), Variant::Int32(60000));  // not refreshed
}

TEST(SliderModelSkin, CrossOffsets) {
    SliderModel v(Axis::Horizontal, 15);
    v.SetRange(Variant::Int32(127000));
    v.ASetValue(60000);
    Rect pot{0, 0, 100 * 15, 20 * 15};
    v.ApplySkin(&pot, 35);
    EXPECT_EQ(v.Thumb().top, 35);
    EXPECT_EQ(v.T(), 0);
    EXPECT_EQ(v.ControlWidth(), 1500);
    EXPECT_EQ(v.ControlHeight(), 300);
    EXPECT_EQ(v.Value(), Variant::Int32(60000));
    v.SetControlSize(2000, 2000);  // a later resize by the host keeps the 35
    EXPECT_EQ(v.Thumb().top, 35);

    SliderModel p(Axis::Vertical, 15);
    EXPECT_EQ(p.Thumb().left, 69);
    Rect same{0, 0, 330, 1755};
    p.ApplySkin(&same, 40);  // same size as the control: no resize, the 40 stays
    EXPECT_EQ(p.Thumb().left, 40);
    Rect other{0, 0, 300, 1500};
    p.ApplySkin(&other, 40);  // another size: the resize sets 69
    EXPECT_EQ(p.Thumb().left, 69);
    p.ApplySkin(nullptr, 40);  // nothing loaded: size kept, the offset still set
    EXPECT_EQ(p.Thumb().left, 40);
    EXPECT_EQ(p.ControlHeight(), 1500);
}

}  // namespace
}  // namespace dravex
