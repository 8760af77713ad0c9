/*
 * Drives the window-control handlers by calling them directly and checks what reaches the window,
 * the MIDI output, the menu and the URL opener. The fixture builds a real window and a Chrome over
 * a registry kept in a temporary directory, with the system's move loop replaced by a counter and
 * the MIDI output by a call log. Handlers that block in an event loop of their own, the popup menu
 * and the modal About window, are answered by a timer set before the call. Two tests do without
 * the fixture: one makes Mnu alone, the other needs a Chrome with its own opener.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "platform/forms/Menu.h"
#include "platform/forms/Twips.h"
#include "player/handlers/Chrome.h"
#include "player/settings/RG.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"
#include "tests/support/QtApp.h"

namespace vornic {
namespace {

// Logs the MIDI calls by name. The close test adds its own entry to the same log, which lets it
// compare the order across the output and the window.
class MidiCalls : public MidiOutput {
  public:
    std::vector<std::string> log;
    void midiOutReset() override { log.push_back("midiOutReset"); }
    void midiOutClose() override { log.push_back("midiOutClose"); }
};

class ChromeTest : public ::testing::Test {
  protected:
    ChromeTest()
        : reg(dir.filePath("registry.db").toStdString()),
          chrome(pl, reg, midi, {"https://example.org/vornic", "maker@example.org"}) {
        // No real move loop starts: the call is counted, and systemMoveWorks decides whether the
        // platform seems to accept. The member is read at call time, so a test can change it after
        // construction.
        chrome.startSystemMove = [this] {
            ++systemMoves;
            return systemMoveWorks;
        };
        chrome.Connect();
        pl.SetLeft(3000);
        pl.SetTop(1500);
    }
    void SetDrag(const char* value) {
        if (value) {
            WriteRegString(reg, registry::HKEY_CURRENT_USER, kDesktopKey, "DragFullWindows", value);
        } else {
            // Removing the tree makes the value absent, a different case from the empty string,
            // which is stored.
            reg.RegDeleteTreeA(registry::HKEY_CURRENT_USER, "Control Panel");
        }
    }

    // Comes first because Qt widgets need a QApplication before they are built. The order below
    // matters too: Chrome keeps references to the window, the registry and the MIDI output, so it
    // is built after them and destroyed before them.
    QApplication& app = test::App();
    QTemporaryDir dir;
    registry::Registry reg;
    PL pl;
    MidiCalls midi;
    Chrome chrome;
    int systemMoves = 0;
    bool systemMoveWorks = true;
};

// One press, move and release for each stored value. Absent, empty or non-numeric text has to act
// like 0 (the system's move), 1 gives the manual move even with blanks around it, and 2 or -1
// gives no drag.
TEST_F(ChromeTest, TheDragFollowsTheDesktopSetting) {
    struct Case {
        const char* setting;  // null: not stored
        bool systemMove;
        bool manualMove;
    } cases[] = {
        {nullptr, true, false}, {"0", true, false},   {"abc", true, false}, {"", true, false},
        {"1", false, true},     {" 1 ", false, true}, {"2", false, false},  {"-1", false, false},
    };
    for (const Case& c : cases) {
        SetDrag(c.setting);
        systemMoves = 0;
        // Read again each round, since the manual rounds leave the window moved: 750 - 600 gives
        // the 150 twips to the right, 130 - 100 the 30 down.
        const float left = pl.Left(), top = pl.Top();
        chrome.PL_MouseDown(1, 0, 600, 100);
        chrome.PL_MouseMove(1, 0, 750, 130);
        chrome.PL_MouseUp(1, 0, 750, 130);
        const char* name = c.setting ? c.setting : "<absent>";
        EXPECT_EQ(systemMoves, c.systemMove ? 1 : 0) << name;
        EXPECT_EQ(chrome.PressX, 600) << name;
        EXPECT_EQ(chrome.PressY, 100) << name;
        EXPECT_EQ(pl.Left(), left + (c.manualMove ? 150 : 0)) << name;
        EXPECT_EQ(pl.Top(), top + (c.manualMove ? 30 : 0)) << name;
    }
}

// For a press, the button is 1 for left and 2 for right; for a move it is a mask of the buttons
// held, so 3 is both. Neither 3 nor 2 may move the window by hand.
TEST_F(ChromeTest, AnyButtonHandsTheDragToTheSystemButOnlyTheLeftOneMovesByHand) {
    SetDrag("0");
    chrome.PL_MouseDown(2, 0, 10, 10);
    EXPECT_EQ(systemMoves, 1);

    SetDrag("1");
    const float left = pl.Left();
    chrome.PL_MouseDown(1, 0, 600, 100);
    chrome.PL_MouseMove(3, 0, 750, 130);  // left and right held together
    chrome.PL_MouseMove(2, 0, 750, 130);
    EXPECT_EQ(pl.Left(), left);
}

// The refusal has to override the setting 0, and the release has to end that again: otherwise the
// last move, to 900 from a press at 600, would shift the window further.
TEST_F(ChromeTest, WhereTheSystemRefusesItsMoveTheWindowFollowsThePointer) {
    SetDrag("0");
    systemMoveWorks = false;
    const float left = pl.Left(), top = pl.Top();
    chrome.PL_MouseDown(1, 0, 600, 100);
    chrome.PL_MouseMove(1, 0, 750, 130);
    EXPECT_EQ(pl.Left(), left + 150);
    EXPECT_EQ(pl.Top(), top + 30);
    chrome.PL_MouseUp(1, 0, 750, 130);
    chrome.PL_MouseMove(1, 0, 900, 200);  // no longer pressed: the setting says no manual move
    EXPECT_EQ(pl.Left(), left + 150);
}

TEST_F(ChromeTest, CloseResetsAndClosesTheOutputThenUnloadsTheWindow) {
    int unloads = 0;
    QObject::connect(&pl, &PL::QueryUnload, [&](bool&, int) {
        midi.log.push_back("QueryUnload");
        ++unloads;
    });
    pl.show();
    chrome.Image1_MouseDown();
    chrome.Image1_MouseUp();
    EXPECT_EQ(midi.log, (std::vector<std::string>{"midiOutReset", "midiOutClose", "QueryUnload"}));
}

TEST_F(ChromeTest, MinimizeShowsThePressedPictureThenClearsIt) {
    pl.show();
    chrome.Image7_MouseDown();
    EXPECT_TRUE(pl.Image7->HasPicture()) << "close_.bmp from the skin folder";
    chrome.Image7_MouseUp();
    EXPECT_FALSE(pl.Image7->HasPicture());
    EXPECT_TRUE(pl.windowState() & Qt::WindowMinimized);
}

// The first click has to create Mnu, whose menu item carries the check mark. Changing the flags of
// a shown window can make Qt hide or recreate it, so the geometry is compared after each click.
TEST_F(ChromeTest, AlwaysOnTopTwiceLeavesTheWindowAsItWas) {
    pl.show();
    const QRect before = pl.geometry();
    EXPECT_FALSE(chrome.HasMnu());
    chrome.m_ontop_Click();
    EXPECT_TRUE(chrome.MnuWindow().m_ontop->Checked());
    EXPECT_TRUE(pl.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(pl.geometry(), before);
    chrome.m_ontop_Click();
    EXPECT_FALSE(chrome.MnuWindow().m_ontop->Checked());
    EXPECT_FALSE(pl.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(pl.geometry(), before);
    EXPECT_FALSE(chrome.MnuWindow().isVisible());
}

TEST_F(ChromeTest, ThePopupMenuOpensAtTheMenuButtonsBottomLeftCorner) {
    pl.show();
    QPoint shownAt;
    QStringList captions;
    // Image10_Click returns only when the menu has closed, so the timer is set first and fires
    // while the menu is open. Closing the popup lets the click return; if none is open, both
    // results stay empty and the checks fail.
    QTimer::singleShot(200, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shownAt = popup->pos();
            for (QAction* a : popup->actions()) captions << (a->isSeparator() ? "-" : a->text());
            popup->close();
        }
    });
    chrome.Image10_Click();
    const QPoint corner =
        pl.mapToGlobal(QPoint(forms::TwipsToPixelsX(825), forms::TwipsToPixelsY(60 + 270)));
    EXPECT_EQ(shownAt, corner);
    // The menu's own three items come first, as they always were; the player's choices follow.
    EXPECT_EQ(captions, (QStringList{"Alw&ays on Top",
                                     "-",
                                     "&Brennow Web Site...",
                                     "-",
                                     "About Vornic...",
                                     "-",
                                     "MIDI &Output",
                                     "MIDI &Input",
                                     "&SoundFont...",
                                     "&Record to MIDI File...",
                                     "MIDI &Channel",
                                     "&Keys",
                                     "Show Key &Labels",
                                     "Show Note Na&mes",
                                     "-",
                                     "S&trum",
                                     "Ar&peggiator",
                                     "Ke&y",
                                     "Scal&e",
                                     "-",
                                     "So&unds...",
                                     "Co&ntrollers..."}));
    EXPECT_FALSE(chrome.MnuWindow().isVisible());  // created hidden
}

TEST_F(ChromeTest, TheAboutWindowIsModalAndOkHidesItForTheNextTime) {
    pl.show();
    // The second round shows that OK leaves Mnu usable: the same window has to open again.
    for (int round = 0; round < 2; ++round) {
        bool wasShownModal = false;
        QTimer::singleShot(200, [&] {
            Mnu& m = chrome.MnuWindow();
            wasShownModal = m.isVisible() && m.isModal();
            m.Command1->click();
        });
        chrome.m_about_Click();  // returns once the window is hidden
        EXPECT_TRUE(wasShownModal) << round;
        EXPECT_FALSE(chrome.MnuWindow().isVisible());
    }
}

TEST(Mnu, TheAboutWindowShowsItsTextsAtTheirPlaces) {
    test::App();
    Mnu m("maker@example.org");
    EXPECT_EQ(m.windowTitle(), "About");
    EXPECT_EQ(m.size(), QSize(235, 192));
    EXPECT_EQ(m.Label1->Caption(), "Vornic 1.1");
    EXPECT_TRUE(m.Label1->font().bold());
    EXPECT_EQ(m.Label8->Caption(), "Version: 1.1 Beta");
    EXPECT_EQ(m.Label3->Caption(), "E-Mail: maker@example.org");
    EXPECT_TRUE(m.Label3->font().underline());
    EXPECT_EQ(m.Command1->text(), "&OK");
    EXPECT_TRUE(m.Command1->isDefault());
    EXPECT_EQ(m.Command1->geometry(), QRect(142, 165, 90, 24));
    EXPECT_EQ(m.Picture1->geometry(), QRect(0, 0, 235, 58));
    // Stops the test on a wrong count, because the loop below indexes the first five items. The 22
    // include separators, such as those at positions 1 and 3.
    ASSERT_EQ(m.m_mnu->Items().size(), 22u);
    const char* first[] = {"m_ontop", "fghdf", "m_web", "fasfasf", "m_about"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m.m_mnu->Items()[i]->Name(), first[i]);
    EXPECT_EQ(m.channelMenu->Items().size(), 16u);
    EXPECT_EQ(m.channelMenu->Items().back()->Caption(), "16");
    EXPECT_FALSE(m.m_ontop->Checked());
}

// An opener that writes its arguments into a file, to see what would have been opened.
TEST(ChromeWeb, TheWebPageGoesToTheOpenerAsOneArgument) {
    test::App();
    QTemporaryDir dir;
    const QString script = dir.filePath("opener"), record = dir.filePath("args");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes the argument count, then each argument, under a temporary name and renames
    // the result at the end. The record therefore appears whole, and the wait below cannot catch
    // it half written.
    f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.tmp\"; mv \"$0.tmp\" \"" +
            record.toUtf8() + "\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    registry::Registry reg(dir.filePath("registry.db").toStdString());
    PL pl;
    MidiCalls midi;
    Chrome chrome(pl, reg, midi, {"https://example.org/vornic", "x@example.org"},
                  session::UrlOpener(script));
    chrome.m_web_Click();
    // The opener is a separate process and may still be running when the click returns, so its
    // record is polled every 20 ms for up to 5 seconds.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(record) && t.elapsed() < 5000) QThread::msleep(20);
    QFile r(record);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(r.readAll()), "1\nhttps://example.org/vornic\n");
}

}  // namespace
}  // namespace vornic
