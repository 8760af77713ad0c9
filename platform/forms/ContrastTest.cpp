// Text that reads on what it is drawn on: the guidelines' measure, a colour moved just far
// enough, and the application's palette under a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "platform/forms/Contrast.h"
#include "tests/support/QtApp.h"

namespace vornic::forms {
namespace {

TEST(Contrast, TheRatioIsTheGuidelinesOne) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},  // the lightest grey that reads on white
        {QColor(0, 0, 192), QColor(0x32, 0x32, 0x32), 1.08},  // a dark theme's About link
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
        EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01) << "either way round";
    }
}

TEST(Contrast, AColourThatDoesNotReadMovesJustFarEnoughAndKeepsItsHue) {
    const struct {
        const char* what;
        QColor ink, ground;
        bool moves;
        bool lighter;
    } cases[] = {
        {"a blue link on a dark window", QColor(0, 0, 192), QColor(0x32, 0x32, 0x32), true, true},
        {"a blue link on white reads", QColor(0, 0, 192), Qt::white, false, false},
        {"a light grey on white", QColor(0xc0, 0xc0, 0xc0), Qt::white, true, false},
        {"white on a middling blue selection", Qt::white, QColor(0x35, 0x84, 0xe4), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor moved = ReadableOn(c.ink, c.ground);
        EXPECT_EQ(moved != c.ink, c.moves);
        if (!c.moves) continue;
        const double reached = ContrastRatio(moved, c.ground);
        if (reached >= kTextContrast) {
            EXPECT_GE(reached, kTextContrastAim);
            EXPECT_LT(reached, kTextContrastAim + 0.5) << "no further than it needs";
            EXPECT_EQ(moved.lightness() > c.ink.lightness(), c.lighter);
            if (c.ink.hsvSaturation() > 0) {
                EXPECT_NEAR(moved.hslHue(), c.ink.hslHue(), 2);
            }
        } else {
            // White can go no further on that blue: the best there is.
            EXPECT_EQ(moved, QColor(Qt::black));
        }
    }
}

TEST(Contrast, ThePalettesTextsAllReadUnderADarkTheme) {
    QApplication& app = test::App();
    const QPalette before = QApplication::palette();
    // Adwaita's dark colours, with the light blue of its selection and a dark blue link.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
    dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xec));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0x60, 0x60, 0x60));  // too dim
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xec));
    dark.setColor(QPalette::PlaceholderText, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Link, QColor(0, 0, 192));
    dark.setColor(QPalette::LinkVisited, QColor(0x55, 0x1a, 0x8b));
    KeepTextReadable();
    // The theme changes it: it is made readable again.
    QApplication::setPalette(dark);
    const QPalette now = QApplication::palette();
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::Link, QPalette::Window},
        {QPalette::LinkVisited, QPalette::Base},
    };
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const auto& [text, ground] : pairs)
            EXPECT_GE(ContrastRatio(now.color(group, text), now.color(group, ground)),
                      kTextContrast)
                << "group " << group << ", text role " << text;
    // What read already is left as it was; the selection keeps its white text and darkens.
    EXPECT_EQ(now.color(QPalette::Active, QPalette::WindowText), QColor(0xee, 0xee, 0xec));
    EXPECT_EQ(now.color(QPalette::Active, QPalette::Window), QColor(0x32, 0x32, 0x32));
    EXPECT_EQ(now.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_LT(now.color(QPalette::Active, QPalette::Highlight).lightness(),
              QColor(0x35, 0x84, 0xe4).lightness());
    QApplication::setPalette(before);
    (void)app;
}

}  // namespace
}  // namespace vornic::forms
