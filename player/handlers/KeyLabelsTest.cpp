// The key labels on the main window of the composition root's player: what each on-screen key
// says in both modes and both mappings on several keyboard layouts, how the labels follow the
// mode and the mapping, what hiding them saves, and that they neither take the mouse nor hide
// the keys' art.
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include "platform/forms/Pump.h"
#include "platform/forms/Twips.h"
#include "player/app/Player.h"
#include "player/handlers/KeyLabels.h"
#include "player/resources/PLDescription.h"
#include "player/settings/KeyOptions.h"
#include "player/settings/RG.h"
#include "player/window/LoadSkinPicture.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using keyboard::KeyLegends;
using test::NoteOns;

// The labels of the keys that some computer key plays, in key order, one space apart.
QString Row(const KeyLabels& labels) {
    QStringList row;
    for (int i = 0; i < KeyLabels::kKeys; ++i)
        if (const QString text = labels.Text(i); !text.isEmpty()) row << text;
    return row.join(' ');
}

KeyLabels::LegendSource Layout(const char* name) {
    return [name] { return KeyLegends::OfLayout(name); };
}

TEST(KeyLabels, EachKeySaysWhichComputerKeyPlaysIt) {
    struct Case {
        const char* what;
        KeyLabels::LegendSource legends;
        KeyMapping mapping;
        const char* modeI;
        const char* modeII;
    };
    const char* const tableI = "A W S E D F T G Z H U J K O L P";
    const char* const tableII = "Y S X D C V G B H N J M Q 2 W 3 E R 5 T 6 Z 7 U I 9 O 0 P";
    const Case cases[] = {
        // By letter the table's letters, whatever the keyboard.
        {"by letter, US", Layout("us"), KeyMapping::ByLetter, tableI, tableII},
        {"by letter, Russian", Layout("ru"), KeyMapping::ByLetter, tableI, tableII},
        // By position what the user's keyboard prints where the QWERTZ keys sit.
        {"by position, QWERTZ", Layout("de"), KeyMapping::ByPosition, tableI, tableII},
        {"by position, US", Layout("us"), KeyMapping::ByPosition, "A W S E D F T G Y H U J K O L P",
         "Z S X D C V G B H N J M Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P"},
        {"by position, AZERTY", Layout("fr"), KeyMapping::ByPosition,
         "Q Z S E D F T G Y H U J K O L P",
         "W S X D C V G B H N J , A 2 Z 3 E R 5 T 6 Y 7 U I 9 O 0 P"},
        {"by position, Russian", Layout("ru"), KeyMapping::ByPosition,
         "Ф Ц Ы У В А Е П Н Р Г О Л Щ Д З",
         "Я Ы Ч В С М П И Р Т О Ь Й 2 Ц 3 У К 5 Е 6 Н 7 Г Ш 9 Щ 0 З"},
        // The keymap could not be read: a US keyboard's legends stand in.
        {"by position, no keymap", [] { return KeyLegends::Us(); }, KeyMapping::ByPosition,
         "A W S E D F T G Y H U J K O L P",
         "Z S X D C V G B H N J M Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P"},
        // Keys without a place play by letter, and so the labels read.
        {"by position, no key places", [] { return std::optional<KeyLegends>(); },
         KeyMapping::ByPosition, tableI, tableII},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryPlayer p;
        KeyLabels& labels = p.parts.keyLabels;
        labels.SetLegendSource(c.legends);
        p.keyboard.SetKeyMapping(c.mapping);
        EXPECT_EQ(Row(labels), QString::fromUtf8(c.modeI));
        p.sound.SelectLayout(1);
        EXPECT_EQ(Row(labels), QString::fromUtf8(c.modeII));
        EXPECT_EQ(labels.Text(29), "") << "the top F: no key plays it";
    }
}

TEST(KeyLabels, TheyFollowTheModeAndTheMappingAtOnce) {
    test::MemoryPlayer p;
    KeyLabels& labels = p.parts.keyLabels;
    labels.SetLegendSource(Layout("us"));
    EXPECT_EQ(p.keyboard.Mapping(), KeyMapping::ByPosition);
    EXPECT_TRUE(labels.Shown());
    EXPECT_EQ(labels.Text(8), "Y");  // mode I's G sharp sits on the key that types Y on US

    p.keyboard.Picture1_KeyDown(keyboard::vk::kSpace);
    EXPECT_TRUE(p.state.ModeII);
    EXPECT_EQ(labels.Text(0), "Z");
    EXPECT_EQ(labels.Text(20), "6");
    p.keyboard.SetKeyMapping(KeyMapping::ByLetter);
    EXPECT_EQ(labels.Text(0), "Y");
    p.sound.Image8_MouseDown(0);
    p.sound.Image8_MouseUp(0);
    EXPECT_EQ(labels.Text(8), "Z");
    EXPECT_EQ(labels.Text(20), "") << "mode I has sixteen keys";
    p.keyboard.SetKeyMapping(KeyMapping::ByPosition);
    EXPECT_EQ(labels.Text(8), "Y");
}

// A map chosen in the Keys menu labels the keys it plays; a key several computer keys play
// shows the first of them in the map's order, keys beyond the on-screen keyboard show nowhere.
TEST(KeyLabels, TheyFollowTheKeyMapInUse) {
    test::MemoryPlayer p;
    KeyLabels& labels = p.parts.keyLabels;
    labels.SetLegendSource(Layout("de"));
    ASSERT_EQ(p.parts.keyMaps.Choose("piano-two-rows"), std::nullopt);
    EXPECT_EQ(Row(labels), "Y S X D C V G B H N J M , L . \u00D6 - Q 2 W 3 E 4 R T 6 Z 7 U I");
    ASSERT_EQ(p.parts.keyMaps.Choose("wicki-hayden"), std::nullopt);
    EXPECT_EQ(labels.Text(0), "Y");
    EXPECT_EQ(labels.Text(10), "N") << "the lower row's key comes before Q in the map";
    EXPECT_EQ(labels.Text(5), "A");
    p.keyboard.SetKeyMapping(KeyMapping::ByLetter);
    EXPECT_EQ(labels.Text(0), "Y") << "by letter, AB01 is the key that types Y";
    p.sound.SelectLayout(0);
    EXPECT_EQ(labels.Text(0), "A") << "mode I again";
}

TEST(KeyLabels, AChangeOfMappingReleasesTheHeldKeysFirst) {
    test::MemoryPlayer p;
    p.keyboard.Picture1_KeyDown('A');
    ASSERT_TRUE(p.Lit(0));
    p.TakeSent();
    p.keyboard.SetKeyMapping(KeyMapping::ByLetter);
    // Its release would come through the other mapping; the note stops now instead.
    EXPECT_EQ(p.TakeSent(), test::NoteOffs({48}));
    EXPECT_FALSE(p.Lit(0));
    EXPECT_FALSE(p.state.KeyHeld[0]);
    p.keyboard.SetKeyMapping(KeyMapping::ByLetter);  // no change: nothing happens
    EXPECT_TRUE(p.TakeSent().empty());
}

TEST(KeyLabels, HiddenTheyCostNothing) {
    test::MemoryPlayer p;
    KeyLabels& labels = p.parts.keyLabels;
    int reads = 0;
    labels.SetLegendSource([&] {
        ++reads;
        return KeyLegends::OfLayout("fr");
    });
    labels.SetShown(false);
    EXPECT_FALSE(labels.Shown());
    EXPECT_TRUE(labels.View()->isHidden());
    for (int i = 0; i < 3; ++i) p.sound.SwitchLayout();
    p.keyboard.SetKeyMapping(KeyMapping::ByLetter);
    p.keyboard.SetKeyMapping(KeyMapping::ByPosition);
    EXPECT_EQ(labels.Text(0), "");
    EXPECT_EQ(reads, 0) << "no keymap is read for labels nobody sees";

    labels.SetShown(true);
    EXPECT_FALSE(labels.View()->isHidden());
    EXPECT_EQ(labels.Text(0), "W");  // mode II on AZERTY
    p.sound.SwitchLayout();
    EXPECT_EQ(labels.Text(0), "Q");
    EXPECT_EQ(reads, 1) << "the keymap is read once, not at every switch";
}

// A program started on a store that holds a mode and the two key choices.
TEST(KeyLabels, TheStartUpRestoresTheModeAndTheStoredChoices) {
    struct Case {
        const char* keys;
        const char* labels;
        KeyMapping mapping;
        bool shown;
    };
    const Case cases[] = {
        {nullptr, nullptr, KeyMapping::ByPosition, true},
        {"Letter", "1", KeyMapping::ByLetter, true},
        {"Position", "0", KeyMapping::ByPosition, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys ? c.keys : "nothing stored");
        test::App();
        test::TempDir dir{"key-labels"};
        registry::Registry reg(dir / "registry.db");
        WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, "ModeL", "1");
        if (c.keys) WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Keys", c.keys);
        if (c.labels)
            WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "KeyLabels", c.labels);
        test::MemoryProgram program(reg, dir.path());
        PlayerParts& parts = program.player->parts;
        ASSERT_TRUE(program.player->Start());
        EXPECT_EQ(parts.keyboard.Mapping(), c.mapping);
        EXPECT_EQ(parts.keyLabels.Shown(), c.shown);
        // Off screen keys have no place: the labels read by letter.
        for (int i = 0; i < 20 && parts.state.FirstActivate; ++i) forms::DoEvents();
        ASSERT_TRUE(parts.state.ModeII);
        EXPECT_EQ(parts.keyLabels.Text(0), c.shown ? "Y" : "");
        EXPECT_EQ(parts.keyLabels.View()->isVisible(), c.shown);
        program.player->RequestClose();
    }
}

// The mouse plays the key under a label, through the window system's delivery to the child
// under the pointer, and the label does not take the keyboard focus from Picture1.
TEST(KeyLabels, TheMousePlaysTheKeyUnderALabel) {
    test::MemoryPlayer p;
    p.pl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.pl));
    p.pl.Picture1->SetFocus();
    const QWidget* view = p.parts.keyLabels.View();
    for (const int key : {8, 9}) {  // a black key and a white one, both labelled in mode I
        SCOPED_TRACE(key);
        ASSERT_FALSE(p.parts.keyLabels.Text(key).isEmpty());
        const auto& d = resources::PLIndicators()[static_cast<size_t>(key)];
        const QPoint at(forms::TwipsToPixelsX(d.left + d.width / 2.0f),
                        forms::TwipsToPixelsY(d.blackKey ? 2730.0f : d.top + d.height / 2.0f));
        ASSERT_TRUE(view->geometry().contains(at));
        p.TakeSent();
        QTest::mousePress(p.pl.windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(p.TakeSent(), NoteOns({48 + key}));
        QTest::mouseRelease(p.pl.windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(p.TakeSent(), test::NoteOffs({48 + key}));
        EXPECT_EQ(QApplication::focusWidget(), p.pl.Picture1);
    }
}

// Drawn over the skin's keys: dark on the white keys, light on the black ones, each within its
// own key, and nothing where no computer key plays.
TEST(KeyLabels, TheyAreReadableOnTheSkinsKeys) {
    test::MemoryPlayer p;
    ASSERT_TRUE(LoadSkinPicture(&p.pl, "main.bmp"));
    p.keyboard.SetKeyMapping(KeyMapping::ByLetter);
    for (const bool modeII : {false, true}) {
        SCOPED_TRACE(modeII ? "mode II" : "mode I");
        p.sound.SelectLayout(modeII ? 1 : 0);
        p.parts.keyLabels.SetShown(false);
        const QImage bare = p.pl.grab().toImage();
        p.parts.keyLabels.SetShown(true);
        const QImage labelled = p.pl.grab().toImage();
        ASSERT_EQ(bare.size(), labelled.size());
        for (const resources::KeyArea& a : resources::PLKeyAreas()) {
            SCOPED_TRACE(a.index);
            const bool labelledKey = !p.parts.keyLabels.Text(a.index).isEmpty();
            int changed = 0, darkest = 255, lightest = 0;
            for (int y = forms::TwipsToPixelsY(a.top); y < forms::TwipsToPixelsY(a.top + a.height);
                 ++y) {
                for (int x = forms::TwipsToPixelsX(a.left);
                     x < forms::TwipsToPixelsX(a.left + a.width); ++x) {
                    // Where a black key lies over a white one, the black key's label counts.
                    if (resources::KeyAt(forms::PixelsToTwipsX(x) + 7,
                                         forms::PixelsToTwipsY(y) + 7) != a.index)
                        continue;
                    if (bare.pixel(x, y) == labelled.pixel(x, y)) continue;
                    ++changed;
                    darkest = std::min(darkest, qGray(labelled.pixel(x, y)));
                    lightest = std::max(lightest, qGray(labelled.pixel(x, y)));
                }
            }
            if (!labelledKey) {
                EXPECT_EQ(changed, 0);
                continue;
            }
            EXPECT_GE(changed, 6) << "no label drawn on the key";
            if (a.blackKey)
                EXPECT_GT(lightest, 190) << "a label on a black key is light";
            else
                EXPECT_LT(darkest, 90) << "a label on a white key is dark";
        }
    }
}

}  // namespace
}  // namespace vornic
