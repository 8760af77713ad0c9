// The slider library as a host sees it: created by ProgID through the registry store or by
// class identifier without registration, called only by operation number, driven by mouse
// events that go through the window system path (so the pictures' pointer grab is real).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/Activation.h"
#include "platform/com/ControlHost.h"
#include "slider/DefaultPictures.h"
#include "slider/Dravex2.h"
#include "tests/support/QtApp.h"

namespace vornic {
void PrintTo(const Variant& v, std::ostream* os) {
    *os << "kind " << static_cast<int>(v.GetKind()) << " number " << v.GetNumber() << " text \""
        << v.GetText() << "\"";
}
}  // namespace vornic

namespace dravex {
namespace {

namespace fs = std::filesystem;
using namespace vornic::com;
using vornic::Variant;
using vornic::registry::HKEY_CLASSES_ROOT;
using vornic::registry::Registry;

const char* kVPosBarClsid = "{6B8DAF1F-38E1-4287-9AD4-3ED6A36D7431}";

std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buf[512];
    while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
    *status = pipe ? pclose(pipe) : -1;
    return out;
}

class SliderHost : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A store of our own: ctest runs test cases side by side.
        static fs::path home =
            fs::temp_directory_path() / ("dravex-host-" + std::to_string(getpid()));
        fs::create_directories(home);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        vornic::test::App();
    }

    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(400, 200);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        ASSERT_EQ(TwipsPerPixel(host.get()), 15) << "the tables are for 96 dots per inch";
    }

    std::unique_ptr<HostedControl> MakeVPosBar(const char* name = kVPosBarClsid) {
        HRESULT hr = E_FAIL;
        auto bar =
            HostedControl::Create(name, host.get(), {1500, 750, 1140, 270}, Registry::User(), &hr);
        EXPECT_EQ(hr, S_OK) << StatusText(hr);
        return bar;
    }

    // A bar with range 127000 whose events are counted, the value read inside each OnScroll.
    void Ready(int32_t value) {
        bar = MakeVPosBar();
        ASSERT_TRUE(bar);
        bar->OnEvent(DISPID_OnScroll, [this] {
            ++scrolls;
            bar->Get(DISPID_BValue, &seenInScroll);
        });
        bar->OnEvent(DISPID_OnClickMe, [this] { ++clicks; });
        ASSERT_EQ(bar->Put(DISPID_gRange, Variant::Int32(127000)), S_OK);
        ASSERT_EQ(bar->Call(DISPID_ASetValue, {Variant::Int32(value)}), S_OK);
        thumb = bar->Widget()->findChild<QWidget*>("PB11");
        track = bar->Widget()->findChild<QWidget*>("PTT1");
        ASSERT_TRUE(thumb && track);
    }

    Variant Value() {
        Variant v;
        EXPECT_EQ(bar->Get(DISPID_BValue, &v), S_OK);
        return v;
    }

    // Points are in track pixels; the window routes them to whichever picture is there.
    QPoint InWindow(int x, int y) { return track->mapTo(host.get(), QPoint(x, y)); }
    void Press(Qt::MouseButton b, int x, int y) {
        QTest::mousePress(host->windowHandle(), b, {}, InWindow(x, y));
    }
    void Release(Qt::MouseButton b, int x, int y) {
        QTest::mouseRelease(host->windowHandle(), b, {}, InWindow(x, y));
    }
    void Move(int x, int y) { QTest::mouseMove(host->windowHandle(), InWindow(x, y)); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<HostedControl> bar;
    QWidget* thumb = nullptr;
    QWidget* track = nullptr;
    int scrolls = 0, clicks = 0;
    Variant seenInScroll;
};

// Thumb rows are 3..16 of the track's 18 (its top is 50 twips down): row 1 is bare track.
constexpr int kTrackRow = 1;
constexpr int kThumbRow = 10;

TEST_F(SliderHost, ByProgIdThroughTheStoreAndBack) {
    int status = 0;
    std::string out = RunCommand(std::string(REGSVR_PATH) + " " + DRAVEX_PATH, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("DllRegisterServer"), std::string::npos) << out;
    EXPECT_NE(out.find("succeeded"), std::string::npos) << out;

    Registry& reg = Registry::User();
    auto path = reg.GetString(HKEY_CLASSES_ROOT,
                              std::string("CLSID\\") + kVPosBarClsid + "\\InprocServer32", "");
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::path(*path), fs::canonical(DRAVEX_PATH));
    EXPECT_EQ(reg.GetString(HKEY_CLASSES_ROOT, "Dravex2.VPosBar\\CLSID", ""), kVPosBarClsid);
    EXPECT_TRUE(reg.GetString(HKEY_CLASSES_ROOT, "Dravex2.PosBar\\CLSID", ""));
    EXPECT_EQ(reg.GetString(HKEY_CLASSES_ROOT,
                            "TypeLib\\{4BE45437-A49D-4C3E-ADDF-D7E447583DE2}\\1.0", ""),
              "Dravex2");
    EXPECT_EQ(reg.GetString(HKEY_CLASSES_ROOT,
                            "TypeLib\\{4BE45437-A49D-4C3E-ADDF-D7E447583DE2}\\1.0\\409\\linux", ""),
              *path);

    // The player's calls, every one by operation number.
    auto made = MakeVPosBar("Dravex2.VPosBar");
    ASSERT_TRUE(made);
    bar = std::move(made);
    Variant seen;
    bar->OnEvent(DISPID_OnScroll, [&] { bar->Get(DISPID_BValue, &seen); });
    std::vector<Variant> range{Variant::Int32(127000)};
    EXPECT_EQ(bar->Invoke(DISPID_gRange, DISPATCH_PROPERTYPUT, range), S_OK);
    std::vector<Variant> value{Variant::Int32(127000)};
    EXPECT_EQ(bar->Invoke(DISPID_ASetValue, DISPATCH_METHOD, value), S_OK);
    EXPECT_EQ(value[0], Variant::Int32(127000));
    EXPECT_EQ(Value(), Variant::Int32(127000));
    track = bar->Widget()->findChild<QWidget*>("PTT1");
    Press(Qt::LeftButton, 20, kTrackRow);  // p = 300: the thumb goes to 135 twips
    Release(Qt::LeftButton, 20, kTrackRow);
    EXPECT_EQ(seen, Variant::Double(135.0 * 157));
    bar.reset();

    out = RunCommand(std::string(REGSVR_PATH) + " /u " + DRAVEX_PATH, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("DllUnregisterServer"), std::string::npos) << out;
    EXPECT_FALSE(reg.GetString(HKEY_CLASSES_ROOT, "Dravex2.VPosBar\\CLSID", ""));
    EXPECT_FALSE(reg.GetString(HKEY_CLASSES_ROOT,
                               std::string("CLSID\\") + kVPosBarClsid + "\\InprocServer32", ""));
    HRESULT hr = S_OK;
    EXPECT_FALSE(HostedControl::Create("Dravex2.VPosBar", host.get(), {}, reg, &hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    out = RunCommand(std::string(REGSVR_PATH) + " /nonexistent/libx.so", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("cannot load"), std::string::npos) << out;
}

TEST_F(SliderHost, ByClassIdWithoutRegistrationAndDefaults) {
    Ready(0);
    EXPECT_EQ(bar->Widget()->parentWidget(), host.get());
    EXPECT_EQ(bar->Widget()->geometry(), QRect(100, 50, 76, 18));
    EXPECT_EQ(thumb->geometry(), QRect(0, 3, 22, 14));
    Variant v;
    EXPECT_EQ(bar->Get(DISPID_gRange, &v), S_OK);
    EXPECT_EQ(v, Variant::Int32(127000));
    EXPECT_EQ(bar->Get(DISPID_AEnabled, &v), S_OK);
    EXPECT_EQ(v, Variant::Bool(true));

    HRESULT hr = E_FAIL;
    auto posBar = HostedControl::Create("{1A3DFB61-8781-464A-8886-FC24ECEA371E}", host.get(),
                                        {0, 0, 330, 1755}, Registry::User(), &hr);
    ASSERT_TRUE(posBar) << StatusText(hr);
    EXPECT_EQ(posBar->Widget()->size(), QSize(22, 117));
    EXPECT_EQ(posBar->Widget()->findChild<QWidget*>("PB1")->geometry(), QRect(5, 0, 14, 22));

    // A fresh control reads empty for its range and a double 0 for its value.
    auto fresh = MakeVPosBar();
    fresh->Get(DISPID_gRange, &v);
    EXPECT_TRUE(v.IsEmpty());
    fresh->Get(DISPID_BValue, &v);
    EXPECT_EQ(v, Variant::Double(0));
}

TEST_F(SliderHost, ControlOnAHiddenHostShowsWithIt) {
    QWidget later;
    HRESULT hr = E_FAIL;
    auto made =
        HostedControl::Create(kVPosBarClsid, &later, {150, 150, 500, 500}, Registry::User(), &hr);
    ASSERT_TRUE(made) << StatusText(hr);
    EXPECT_EQ(made->Widget()->geometry(), QRect(10, 10, 76, 18));
    later.show();
    EXPECT_TRUE(made->Widget()->isVisible());
    EXPECT_EQ(made->Widget()->geometry(), QRect(10, 10, 76, 18));
}

TEST(DefaultPictures, SizesOfTheAxisTable) {
    struct Case {
        Axis axis;
        QSize track, thumb;
    } cases[] = {{Axis::Vertical, {22, 117}, {14, 22}}, {Axis::Horizontal, {76, 18}, {22, 14}}};
    for (const Case& c : cases) {
        QImage track = DefaultTrackPicture(c.axis), thumb = DefaultThumbPicture(c.axis);
        EXPECT_EQ(track.size(), c.track);
        EXPECT_EQ(thumb.size(), c.thumb);
        EXPECT_EQ(track.format(), QImage::Format_RGB888);
        EXPECT_EQ(thumb.format(), QImage::Format_RGB888);
        EXPECT_EQ(ToolboxPicture(c.axis).size(), QSize(16, 15));
        EXPECT_NE(track.pixel(0, 0), thumb.pixel(0, 0));  // drawn, not blank
    }
}

TEST_F(SliderHost, ArgumentsAreCheckedAgainstTheTypeLibrary) {
    Ready(0);
    struct Case {
        DISPID id;
        uint16_t kind;
        std::vector<Variant> args;
        HRESULT status;
        Variant valueAfter;
    } cases[] = {
        {DISPID_ASetValue, DISPATCH_METHOD, {Variant::Text("50000")}, S_OK, Variant::Int32(50000)},
        {DISPID_ASetValue, DISPATCH_METHOD, {Variant::Text("2.5")}, S_OK, Variant::Int32(2)},
        {DISPID_ASetValue, DISPATCH_METHOD, {Variant::Double(7.5)}, S_OK, Variant::Int32(8)},
        {DISPID_ASetValue, DISPATCH_METHOD, {Variant()}, S_OK, Variant::Int32(0)},
        {DISPID_ASetValue, DISPATCH_METHOD, {Variant::Text("")}, DISP_E_TYPEMISMATCH, {}},
        {DISPID_ASetValue, DISPATCH_METHOD, {Variant::Text("x1")}, DISP_E_TYPEMISMATCH, {}},
        {DISPID_ASetValue, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, {}},
        {DISPID_ASetValue, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, {}},
        {0x60030099, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, {}},
        {DISPID_BValue, DISPATCH_PROPERTYPUT, {Variant::Int32(9)}, S_OK, {}},  // dropped
        {DISPID_AEnabled, DISPATCH_PROPERTYPUT, {Variant::Text("maybe")}, DISP_E_TYPEMISMATCH, {}},
        {DISPID_ASelBackground, DISPATCH_METHOD, {Variant::Text("a")}, DISP_E_BADPARAMCOUNT, {}},
    };
    Variant last = Value();
    for (Case& c : cases) {
        std::vector<Variant> before = c.args;
        EXPECT_EQ(bar->Invoke(c.id, c.kind, c.args), c.status) << c.id;
        EXPECT_EQ(c.args, before);
        if (c.status == S_OK && c.id == DISPID_ASetValue) last = c.valueAfter;
        EXPECT_EQ(Value(), last) << c.id;
    }
    EXPECT_EQ(scrolls, 0);  // no call raises an event
}

TEST_F(SliderHost, TrackPressesByButtonAndPlace) {
    struct Case {
        Qt::MouseButton button;
        int x;         // track pixel; p = 15 x
        float thumbT;  // twips, before (via ASetValue 60000 = 382.2) and after
    } cases[] = {
        {Qt::LeftButton, 20, 135},  // p 300: centred
        {Qt::LeftButton, 11, 0},    // p 165: start
        {Qt::LeftButton, 0, 0},     // the first twip
        {Qt::LeftButton, 43, 810},  // p 645: far end
        {Qt::LeftButton, 47, 810},  // p 705: far end although centring would fit
        {Qt::LeftButton, 75, 810},  // the last pixel
        {Qt::RightButton, 40, -1},  // stays, still scrolls
        {Qt::MiddleButton, 40, -1},
    };
    for (const Case& c : cases) {
        Ready(60000);
        const float before = 60000.0f / 157;
        Press(c.button, c.x, kTrackRow);
        Release(c.button, c.x, kTrackRow);
        const float t = c.thumbT < 0 ? before : c.thumbT;
        EXPECT_EQ(scrolls, 1) << c.x;
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(thumb->x(), std::lround(t / 15)) << c.x;
        double expected = static_cast<double>(t) * 157;
        Variant want = expected > 127000 ? Variant::Int32(127000) : Variant::Double(expected);
        EXPECT_EQ(seenInScroll, want) << c.x;
        EXPECT_EQ(Value(), want) << c.x;
        bar.reset();
        scrolls = 0;
    }
}

TEST_F(SliderHost, ThumbPressesAndTwoButtons) {
    Ready(60000);  // thumb at 382.2 twips = pixel 25
    const int x = 30;
    Press(Qt::LeftButton, x, kThumbRow);
    EXPECT_EQ(scrolls + clicks, 0);
    Press(Qt::RightButton, x, kThumbRow);  // goes to the thumb, which holds the pointer
    EXPECT_EQ(clicks, 1);
    Move(x + 20, kThumbRow);  // left and right held: nothing moves, nothing raised
    EXPECT_EQ(thumb->x(), 25);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(Value(), Variant::Double(static_cast<double>(60000.0f / 157) * 157));  // refreshed
    Release(Qt::RightButton, x + 20, kThumbRow);
    Release(Qt::LeftButton, x + 20, kThumbRow);

    Press(Qt::RightButton, x, kThumbRow);
    Release(Qt::RightButton, x, kThumbRow);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(thumb->x(), 25);
}

// Each move: pointer x in track pixels, then the thumb position and value it must give.
struct Step {
    int x;
    float t;
};

void CheckValue(const Variant& v, float t, int line) {
    double product = static_cast<double>(t) * 157;
    Variant want = product > 127000 ? Variant::Int32(127000)
                   : product < 0    ? Variant::Int16(0)
                                    : Variant::Double(product);
    EXPECT_EQ(v, want) << "step at line " << line << " t " << t;
}

TEST_F(SliderHost, ThumbDragPinsAtBothEnds) {
    Ready(0);
    Press(Qt::LeftButton, 10, kThumbRow);  // grabbed 150 twips into the thumb
    const Step steps[] = {
        {5, 0},       // held at the start
        {20, 1},      // released from the start, 1 twip in
        {30, 300},    // follows: 1 + 450 - 150 - 1
        {-50, 0},     // one fast move past the start stops at the start
        {-60, 0},     // pinned
        {100, 1},     // released
        {101, 810},   // one fast move past the far end stops at the far end
        {120, 810},   // pinned at the far end
        {40, 809},    // released from the far end
        {41, 463},    // follows again: 809 - 195 - 150 - 1
    };
    int n = 0;
    for (const Step& s : steps) {
        Move(s.x, kThumbRow);
        ++n;
        EXPECT_EQ(scrolls, n);
        EXPECT_EQ(thumb->x(), std::lround(s.t / 15)) << s.x;
        CheckValue(seenInScroll, s.t, __LINE__);
        CheckValue(Value(), s.t, __LINE__);
    }
    Release(Qt::LeftButton, 41, kThumbRow);
    Move(45, kThumbRow);  // hovering: no event, no movement
    EXPECT_EQ(scrolls, n);
    EXPECT_EQ(thumb->x(), std::lround(463.0 / 15));
}

TEST_F(SliderHost, TrackDragPinsAtBothEnds) {
    Ready(0);
    Press(Qt::LeftButton, 30, kTrackRow);  // p 450: centred at 285
    EXPECT_EQ(thumb->x(), 19);
    const Step steps[] = {
        {40, 435},    // inside the band
        {-20, 0},     // past the start in one move: stops at the start
        {5, 0},       // between the start and the grab point: stays
        {0, 0},       // at the start: pinned
        {12, 1},      // past the grab point: released
        {60, 735},    // follows
        {100, 810},   // past the far end in one move: stops at the far end
        {110, 810},   // pinned
        {50, 585},    // back inside
    };
    int n = 1;
    for (const Step& s : steps) {
        Move(s.x, kTrackRow);
        ++n;
        EXPECT_EQ(scrolls, n);
        EXPECT_EQ(thumb->x(), std::lround(s.t / 15)) << s.x;
        CheckValue(seenInScroll, s.t, __LINE__);
    }
    Release(Qt::LeftButton, 50, kTrackRow);
}

TEST_F(SliderHost, DisabledSliderIgnoresTheMouseButNotTheHost) {
    Ready(60000);
    ASSERT_EQ(bar->Put(DISPID_AEnabled, Variant::Bool(false)), S_OK);
    Variant v;
    bar->Get(DISPID_AEnabled, &v);
    EXPECT_EQ(v, Variant::Bool(false));
    Press(Qt::LeftButton, 60, kTrackRow);
    Move(10, kTrackRow);
    Release(Qt::LeftButton, 10, kTrackRow);
    Press(Qt::RightButton, 26, kThumbRow);
    Release(Qt::RightButton, 26, kThumbRow);
    EXPECT_EQ(scrolls + clicks, 0);
    EXPECT_EQ(thumb->x(), 25);
    EXPECT_EQ(Value(), Variant::Int32(60000));
    EXPECT_EQ(bar->Call(DISPID_ASetValue, {Variant::Int32(0)}), S_OK);
    EXPECT_EQ(thumb->x(), 0);
    EXPECT_EQ(Value(), Variant::Int32(0));

    ASSERT_EQ(bar->Put(DISPID_AEnabled, Variant::Bool(true)), S_OK);
    Press(Qt::LeftButton, 60, kTrackRow);
    Release(Qt::LeftButton, 60, kTrackRow);
    EXPECT_EQ(scrolls, 1);
}

TEST_F(SliderHost, AEnabledIsTheSlidersOwnFlagNotTheHostWindows) {
    Ready(0);
    host->setEnabled(false);
    Variant v;
    EXPECT_EQ(bar->Get(DISPID_AEnabled, &v), S_OK);
    EXPECT_EQ(v, Variant::Bool(true));
    EXPECT_EQ(bar->Put(DISPID_AEnabled, Variant::Bool(false)), S_OK);
    EXPECT_EQ(bar->Put(DISPID_AEnabled, Variant::Bool(true)), S_OK);
    host->setEnabled(true);
    EXPECT_TRUE(thumb->isEnabled() && track->isEnabled());

    // Once the host window has taken the pictures with it, a write fails and changes nothing.
    host.reset();
    EXPECT_EQ(bar->Put(DISPID_AEnabled, Variant::Bool(false)), E_FAIL);
    EXPECT_EQ(bar->Get(DISPID_AEnabled, &v), S_OK);
    EXPECT_EQ(v, Variant::Bool(true));
}

TEST_F(SliderHost, SkinPictureAndMissingFile) {
    Ready(60000);
    // A missing file: the track keeps its picture and size, the thumb still goes to the start
    // with the new offset, the value stays.
    EXPECT_EQ(bar->Call(DISPID_ASelBackground,
                        {Variant::Text("/nonexistent/skin/pot.bmp"), Variant::Int16(35)}),
              S_OK);
    EXPECT_EQ(bar->Widget()->size(), QSize(76, 18));
    EXPECT_EQ(thumb->pos(), QPoint(0, 2));  // 35 twips
    EXPECT_EQ(Value(), Variant::Int32(60000));

    fs::path dir = fs::temp_directory_path() / ("dravex-skin-" + std::to_string(getpid()));
    fs::create_directories(dir / "skin");
    QImage pot(100, 20, QImage::Format_RGB888);
    pot.fill(Qt::darkGreen);
    ASSERT_TRUE(pot.save(QString::fromStdString((dir / "skin" / "pot.bmp").string()), "BMP"));
    ASSERT_EQ(bar->Call(DISPID_ASetValue, {Variant::Int32(60000)}), S_OK);
    // The player writes its folder followed by "\skin\pot.bmp".
    EXPECT_EQ(bar->Call(DISPID_ASelBackground,
                        {Variant::Text(dir.string() + "\\skin\\pot.bmp"), Variant::Text("35")}),
              S_OK);
    EXPECT_EQ(bar->Widget()->size(), QSize(100, 20));
    EXPECT_EQ(track->size(), QSize(100, 20));
    EXPECT_EQ(thumb->pos(), QPoint(0, 2));
    EXPECT_EQ(Value(), Variant::Int32(60000));
    // A host asking for another size gets the picture's; the 35 twips stay.
    bar->Place({0, 0, 3000, 3000});
    EXPECT_EQ(bar->Widget()->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(thumb->pos(), QPoint(0, 2));
    bar->Widget()->resize(7, 7);  // resized by hand, as a layout would
    EXPECT_EQ(bar->Widget()->size(), QSize(100, 20));
    // The new length counts: 127000 over 1500 - 330 twips.
    Press(Qt::LeftButton, 50, 0);  // p 750: centred at 585
    Release(Qt::LeftButton, 50, 0);
    EXPECT_EQ(Value(), Variant::Double(585.0 * 109));  // 127000 / 1170 = 108.5 -> 109
    fs::remove_all(dir);
}

TEST_F(SliderHost, KeyboardFocusStaysWithTheHost) {
    auto* input = new QWidget(host.get());
    input->setFocusPolicy(Qt::StrongFocus);
    input->setGeometry(0, 150, 100, 20);
    input->show();
    input->setFocus();
    Ready(0);
    EXPECT_EQ(bar->Widget()->focusPolicy(), Qt::NoFocus);
    Press(Qt::LeftButton, 60, kTrackRow);
    Release(Qt::LeftButton, 60, kTrackRow);
    Press(Qt::LeftButton, 50, kThumbRow);
    Release(Qt::LeftButton, 50, kThumbRow);
    EXPECT_TRUE(input->hasFocus());
}

TEST_F(SliderHost, AHostMayDestroyTheControlFromItsOwnEvent) {
    Ready(0);
    bar->OnEvent(DISPID_OnScroll, [this] { bar.reset(); });
    const QPoint at = InWindow(60, kTrackRow);
    QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(bar);
    QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host->findChildren<QWidget*>().isEmpty());
}

TEST_F(SliderHost, AHostMayDeleteThePanelHoldingTheSliderFromItsEvent) {
    auto* panel = new QWidget(host.get());
    panel->setGeometry(0, 0, 300, 150);
    panel->show();
    HRESULT hr = E_FAIL;
    bar =
        HostedControl::Create(kVPosBarClsid, panel, {1500, 750, 1140, 270}, Registry::User(), &hr);
    ASSERT_TRUE(bar) << StatusText(hr);
    bar->Put(DISPID_gRange, Variant::Int32(127000));
    track = bar->Widget()->findChild<QWidget*>("PTT1");
    bar->OnEvent(DISPID_OnScroll, [&] {
        ++scrolls;
        delete panel;  // the slider's widget goes with it, inside its own mouse handler
    });
    const QPoint at = InWindow(60, kTrackRow);
    QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(bar->Widget(), nullptr);
    Variant v;
    EXPECT_EQ(bar->Get(DISPID_BValue, &v), S_OK);
    EXPECT_EQ(v, Variant::Int32(127000));  // p 900 lies in the far band: 810 x 157 > range
}

TEST_F(SliderHost, LibraryCanUnloadOnceEveryObjectIsGone) {
    Ready(0);
    void* lib = dlopen(fs::canonical(DRAVEX_PATH).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(lib);
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(lib, "DllCanUnloadNow"));
    ASSERT_TRUE(canUnload);
    EXPECT_EQ(canUnload(), S_FALSE);
    auto second = MakeVPosBar();
    bar.reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    // The host window going first takes the widget with it; the object still counts.
    host.reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    Variant v;
    EXPECT_EQ(second->Get(DISPID_BValue, &v), S_OK);
    second.reset();
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(lib);
}

TEST_F(SliderHost, AStorePathOutsideTheTrustedFoldersIsNeverLoaded) {
    fs::path dir = fs::temp_directory_path() / ("dravex-evil-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path copy = dir / "libdravex.so";
    fs::copy_file(DRAVEX_PATH, copy, fs::copy_options::overwrite_existing);
    Registry& reg = Registry::User();
    reg.SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kVPosBarClsid + "\\InprocServer32",
                  "", copy.string());
    reg.SetString(HKEY_CLASSES_ROOT, "Dravex2.VPosBar\\CLSID", "", kVPosBarClsid);
    // Created all the same, from the library beside the program; the copy is never mapped.
    auto made = MakeVPosBar("Dravex2.VPosBar");
    EXPECT_TRUE(made);
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    EXPECT_EQ(text.str().find(copy.string()), std::string::npos);
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace dravex
