// The keyboard pieces that speak to a real X server: a virtual one (Xvfb) per test, typed on
// with XTEST key events (xdotool), as a user's keyboard would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keyboard/AutoRepeat.h"
#include "platform/keyboard/CapsLock.h"
#include "platform/keyboard/KeyLegends.h"
#include "platform/keyboard/X11Connection.h"

// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace vornic::keyboard {
namespace {

constexpr uint32_t kKeycodeA = 38;  // PC scan code 30 + 8

// Starts Xvfb on a display it picks itself; stops it at the end.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buffer[16] = {};
        ssize_t got = 0, n;
        while (got < 15 && (n = read(fds[0], buffer + got, 15 - got)) > 0) {
            got += n;
            if (buffer[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got > 1) display_ = ":" + std::string(buffer, static_cast<size_t>(got - 1));
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

void Xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

void SetLayout(const std::string& args) {
    ASSERT_EQ(std::system(("setxkbmap " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

void RunEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Counts the key events of the window that the player's handlers would get.
class KeyCounter : public QWidget {
  public:
    int downs = 0;
    int ups = 0;
    int rawUps = 0;              // every release Qt delivers
    std::vector<int16_t> codes;  // of the presses
    KeyInput input;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (auto key = input.Down(*event)) {
            ++downs;
            codes.push_back(key->keyCode);
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        ++rawUps;
        if (input.Up(*event)) ++ups;
    }
};

class X11Keyboard : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        display_ = new VirtualDisplay;
        ASSERT_FALSE(display_->Name().empty()) << "Xvfb did not start (tools/debian-packages.txt)";
        setenv("DISPLAY", display_->Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "keyboard_x11_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        delete display_;
    }
    static inline VirtualDisplay* display_ = nullptr;
    static inline QApplication* app_ = nullptr;
};

TEST_F(X11Keyboard, TheServerTellsWhetherAKeyIsDown) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_EQ(IsKeyDownNow(kKeycodeA), false);
    Xdotool("keydown a");
    EXPECT_EQ(IsKeyDownNow(kKeycodeA), true);
    Xdotool("keyup a");
    EXPECT_EQ(IsKeyDownNow(kKeycodeA), false);
}

// Held past the server's repeat delay (660 ms): the handlers see the presses of the repeats
// and a single release; first without detectable auto-repeat (the server sends a release with
// every repeat, and the filter drops them), then with it (the flag stays on the connection).
TEST_F(X11Keyboard, AHeldKeyGivesRepeatedPressesAndOneRelease) {
    for (bool detectable : {false, true}) {
        SCOPED_TRACE(detectable ? "detectable auto-repeat" : "releases checked with the server");
        KeyCounter window;
        if (detectable) {
            ASSERT_TRUE(EnableDetectableAutoRepeat());
            window.input.SetDetectableAutoRepeat(true);
        }
        window.resize(100, 100);
        window.show();
        window.activateWindow();
        RunEventsFor(300);
        ASSERT_TRUE(window.isActiveWindow());

        Xdotool("keydown a");
        RunEventsFor(1200);
        Xdotool("keyup a");
        RunEventsFor(300);
        EXPECT_GE(window.downs, 5);
        EXPECT_EQ(window.ups, 1);
        if (detectable)
            EXPECT_EQ(window.rawUps, 1);
        else
            EXPECT_GE(window.rawUps, 5);
    }
}

// The physical key where a US keyboard has Y: by position it is the QWERTZ Z (the black key
// between T and U) whatever the layout types there; by letter it is what the layout types.
TEST_F(X11Keyboard, ByPositionThePlaceCountsByLetterTheLayout) {
    struct Case {
        const char* layout;
        int16_t byPosition;
        int16_t byLetter;
    };
    const Case cases[] = {{"us", 'Z', 'Y'}, {"de", 'Z', 'Z'}, {"fr", 'Z', 'Y'}, {"ru", 'Z', 'Y'}};
    KeyCounter window;
    EXPECT_EQ(window.input.Mapping(), KeyMapping::ByPosition);
    window.resize(100, 100);
    window.show();
    window.activateWindow();
    RunEventsFor(300);
    ASSERT_TRUE(window.isActiveWindow());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        SetLayout(c.layout);
        RunEventsFor(200);
        for (const KeyMapping mapping : {KeyMapping::ByPosition, KeyMapping::ByLetter}) {
            window.input.SetMapping(mapping);
            window.codes.clear();
            Xdotool("key 29");  // the X keycode: PC scan code 21 + 8
            RunEventsFor(200);
            EXPECT_EQ(window.codes,
                      std::vector<int16_t>{mapping == KeyMapping::ByPosition ? c.byPosition
                                                                             : c.byLetter});
        }
    }
    SetLayout("us");
}

TEST_F(X11Keyboard, LegendsComeFromTheServersKeymapAndFollowItsChanges) {
    int changes = 0;
    const KeymapWatch watch([&] { ++changes; });
    struct Case {
        const char* setxkbmap;
        uint32_t pcScanCode;
        const char* legend;
    };
    const Case cases[] = {
        {"us", 21, "Y"}, {"de", 21, "Z"}, {"fr", 16, "A"}, {"ru", 30, "Ф"}, {"us", 30, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setxkbmap);
        const int before = changes;
        SetLayout(c.setxkbmap);
        QElapsedTimer timer;
        timer.start();
        while (changes == before && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_GT(changes, before) << "no word of the new keymap";
        const std::optional<KeyLegends> legends = KeyLegends::OfWindowSystem();
        ASSERT_TRUE(legends);
        EXPECT_TRUE(legends->FromKeymap());
        EXPECT_EQ(legends->At(c.pcScanCode), QString::fromUtf8(c.legend));
    }
}

// Two layouts in one keymap, switched as a desktop's layout switcher does (xdotool would put
// its own group back after each key): the legends are those of the group in effect, and the
// switch is reported like a new keymap.
TEST_F(X11Keyboard, LegendsFollowTheGroupInEffect) {
    SetLayout("-layout us,ru");
    RunEventsFor(200);
    int changes = 0;
    const KeymapWatch watch([&] { ++changes; });
    ASSERT_EQ(KeyLegends::OfWindowSystem()->At(30), "A");
    for (const int group : {1, 0}) {
        SCOPED_TRACE(group);
        const int before = changes;
        xcb_connection_t* connection = QtConnection();
        ASSERT_TRUE(connection);
        xcb_xkb_latch_lock_state(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1,
                                 static_cast<uint8_t>(group), 0, 0, 0);
        xcb_flush(connection);
        QElapsedTimer timer;
        timer.start();
        while (changes == before && timer.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_GT(changes, before) << "no word of the group switch";
        EXPECT_EQ(KeyLegends::OfWindowSystem()->At(30), QString::fromUtf8(group ? "Ф" : "A"));
    }
    SetLayout("-layout us");
}

// What the server shows on its Caps Lock light, as xset prints it.
std::string CapsLockLight() {
    FILE* out = popen("xset q 2>/dev/null", "r");
    if (!out) return {};
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out)) text += buffer;
    pclose(out);
    const auto at = text.find("Caps Lock:");
    if (at == std::string::npos) return {};
    const auto value = text.find_first_not_of(' ', at + 10);
    return text.substr(value, text.find_first_of(" \n", value) - value);
}

// The lock set by the program, its light with it, and the lock the key itself toggles, read.
TEST_F(X11Keyboard, CapsLockIsReadAndSetWithItsLight) {
    ASSERT_EQ(CapsLockOn(), false);
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        ASSERT_TRUE(SetCapsLock(on));
        EXPECT_EQ(CapsLockOn(), on);
        EXPECT_EQ(CapsLockLight(), on ? "on" : "off");
    }
    Xdotool("key Caps_Lock");
    EXPECT_EQ(CapsLockOn(), false);
    EXPECT_EQ(CapsLockLight(), "off");
}

}  // namespace
}  // namespace vornic::keyboard
