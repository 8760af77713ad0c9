#include "player/lifecycle/Lifecycle.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "platform/forms/Form.h"
#include "platform/forms/Twips.h"
#include "player/engine/PlayerState.h"
#include "player/resources/PLDescription.h"
#include "player/resources/StringTable.h"
#include "player/settings/RG.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/PL.h"
#include "player/window/TransparentWinFace.h"

namespace vornic {

using registry::HKEY_CURRENT_USER;
using registry::HKEY_LOCAL_MACHINE;

namespace {

std::vector<QRect> DesktopScreens() {
    std::vector<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) screens.push_back(s->geometry());
    return screens;
}

}  // namespace

Lifecycle::Lifecycle(PL& pl, PlayerState& state, registry::Registry& reg, MidiPort& port,
                     Panel& panel, std::function<void(int status)> endProgram)
    : pl_(pl),
      state_(state),
      reg_(reg),
      port_(port),
      panel_(panel),
      endProgram_(std::move(endProgram)) {}

void Lifecycle::End(int status) {
    ended_ = true;
    if (endProgram_) endProgram_(status);
}

bool Lifecycle::Load() {
    state_.FirstActivate = true;
    LoadSkinPicture(&pl_, "main.bmp");
    if (auto region = MakeWindowRegion(pl_.Picture(), resources::kKeyColour))
        pl_.SetWindowRegion(region);
    const std::string track = (SkinFolder() + QStringLiteral("/pot.bmp")).toStdString();
    panel_.mVOL().ASelBackground1(track, kTrackTopPos);
    panel_.Sus().ASelBackground1(track, kTrackTopPos);
    // Once more, now that the region is cut and the sliders are skinned.
    LoadSkinPicture(&pl_, "main.bmp");
    const Variant device = ReadRegString(reg_, HKEY_CURRENT_USER, kMidiMapKey, "CurrentInstrument");
    const auto deviceName = device.ToText();
    pl_.Label4->SetCaption(deviceName ? QString::fromStdString(deviceName.value) : QString());
    panel_.SelectOctave(kStartOctaveButton);

    if (port_.CheckPrevInstance()) {
        End(kRefusedToStart);
        return false;
    }
    if (!port_.CheckMidiDevices()) {
        End(kRefusedToStart);
        return false;
    }
    if (!port_.OpenMidiOut()) {
        End(kRefusedToStart);
        return false;
    }

    for (int i = 0; i < resources::kInstrumentNamesCount; ++i) {
        pl_.List1->AddItem(resources::LoadResString(resources::kInstrumentNamesFirst + i));
    }
    pl_.Label1->SetCaption(pl_.List1->List(0));
    pl_.List1->SetListIndex(0);
    for (int i = 0; i < resources::kChordNamesCount; ++i) {
        pl_.List2->AddItem(resources::LoadResString(resources::kChordNamesFirst + i));
    }
    pl_.Label2->SetCaption(pl_.List2->List(0));
    pl_.List2->SetListIndex(0);
    state_.KeyHeld.fill(false);
    return true;
}

void Lifecycle::Activate() {
    if (ended_) return;
    pl_.List1->Move(885, 660);
    pl_.List2->Move(4200, 660);
    // Only the first activation sets the sliders: a later one (closing the About window) must
    // not throw away the volume and release the user chose.
    if (!state_.FirstActivate) return;
    panel_.mVOL().SetRange(Variant::Int32(kVolumeRange));
    panel_.mVOL().ASetValue(Variant::Int32(kVolumeDefault));
    panel_.TakeVelocity();
    panel_.Sus().SetRange(Variant::Int32(kSustainRange));
    panel_.Sus().ASetValue(Variant::Int32(kSustainDefault));
    panel_.TakeReleaseTime();
    Restore();
}

Variant Lifecycle::ReadSetting(const char* name) const {
    return ReadRegString(reg_, HKEY_LOCAL_MACHINE, kSetupKey, name);
}

// Each step stands alone: a value that was never stored leaves the step's default, a value
// that does not convert (or that a control refuses) leaves that step undone, and the handler
// steps still run with the state as it is.
void Lifecycle::Restore() {
    RestorePlace();

    LoadSkinPicture(pl_.Image8(0), "bI_.bmp");
    LoadSkinPicture(pl_.Image8(1), "bII.bmp");
    const Variant mode = ReadSetting("ModeL");
    if (!mode.IsEmpty()) {
        if (auto index = mode.ToInt16()) panel_.SelectLayout(index.value);
    }

    const Variant instr = ReadSetting("Instr");
    if (!instr.IsEmpty()) {
        if (auto index = instr.ToInt16()) pl_.List1->SetListIndex(index.value);
    }
    panel_.ApplyInstrument();

    const Variant chord = ReadSetting("Chord");
    if (!chord.IsEmpty()) {
        if (auto index = chord.ToInt16()) pl_.List2->SetListIndex(index.value);
    }
    pl_.Label2->SetCaption(pl_.List2->Text());

    const Variant vol = ReadSetting("Vol");
    if (!vol.IsEmpty()) panel_.mVOL().ASetValue(vol);
    panel_.TakeVelocity();
    const Variant sus = ReadSetting("Sus");
    if (!sus.IsEmpty()) panel_.Sus().ASetValue(sus);
    panel_.TakeReleaseTime();

    const Variant octave = ReadSetting("Octave");
    if (!octave.IsEmpty()) {
        if (auto shift = octave.ToInt16()) state_.OctaveShift = shift.value;
    }
    const double button = RoundHalfEven(state_.OctaveShift / 12.0 + 3);
    panel_.SelectOctave(static_cast<int>(button));

    state_.FirstActivate = false;
}

void Lifecycle::RestorePlace() {
    float top = pl_.Top();
    float left = pl_.Left();
    bool stored = false;
    const Variant topText = ReadSetting("Top");
    if (!topText.IsEmpty()) {
        if (auto v = topText.ToSingle()) {
            top = v.value;
            stored = true;
        }
    }
    const Variant leftText = ReadSetting("Left");
    if (!leftText.IsEmpty()) {
        if (auto v = leftText.ToSingle()) {
            left = v.value;
            stored = true;
        }
    }
    if (!stored) return;
    // A borderless window wholly off every screen (a monitor since unplugged) could never be
    // reached again: it stays where it was first shown.
    const QRect pixels(forms::TwipsToPixelsX(left), forms::TwipsToPixelsY(top), pl_.width(),
                       pl_.height());
    const std::optional<QRect> screen = ScreenTouchedMost(pixels);
    if (!screen) return;
    // Where less than the whole window would show (a place saved at another scale factor, a
    // screen since made smaller), its keys and its Close button may be out of reach: it moves
    // inside that screen. The stored place is rewritten only at the close.
    if (!screen->contains(pixels)) {
        const int x =
            std::max(screen->left(), std::min(pixels.left(), screen->right() + 1 - pixels.width()));
        const int y =
            std::max(screen->top(), std::min(pixels.top(), screen->bottom() + 1 - pixels.height()));
        left = forms::PixelsToTwipsX(x);
        top = forms::PixelsToTwipsY(y);
    }
    pl_.SetTop(top);
    pl_.SetLeft(left);
}

std::optional<QRect> Lifecycle::ScreenTouchedMost(const QRect& pixels) const {
    std::optional<QRect> most;
    long long mostArea = 0;
    for (const QRect& screen : screens_.empty() ? DesktopScreens() : screens_) {
        const QRect shared = screen.intersected(pixels);
        const long long area = shared.isEmpty() ? 0 : 1LL * shared.width() * shared.height();
        if (area > mostArea) {
            mostArea = area;
            most = screen;
        }
    }
    return most;
}

void Lifecycle::WriteSetting(const char* name, const std::string& text) {
    WriteRegString(reg_, HKEY_LOCAL_MACHINE, kSetupKey, name, text);
}

void Lifecycle::QueryUnload(bool& /*cancel*/, int /*unloadMode*/) {
    if (ended_) return;
    // The place is a single: written with the digits a single holds, so a scale whose twips
    // per pixel is not whole writes "1309.091", not the double's "1309.09094238281". Where the
    // window system keeps the place to itself, the stored one stays: 0, 0 would be no place.
    if (placeReadable_.value_or(forms::Form::PlaceIsReadable())) {
        WriteSetting("Top", Variant::Single(pl_.Top()).ToText().value);
        WriteSetting("Left", Variant::Single(pl_.Left()).ToText().value);
    }
    WriteSetting("ModeL", state_.ModeII ? "1" : "0");
    WriteSetting("Instr", std::to_string(pl_.List1->ListIndex()));
    WriteSetting("Chord", std::to_string(pl_.List2->ListIndex()));
    const auto vol = panel_.mVOL().BValue().ToText();
    if (vol) WriteSetting("Vol", vol.value);
    const auto sus = panel_.Sus().BValue().ToText();
    if (sus) WriteSetting("Sus", sus.value);
    WriteSetting("Octave", FormatSigned(state_.OctaveShift));
    port_.midiOutReset();
    port_.midiOutClose();
    End(kClosed);
}

}  // namespace vornic
