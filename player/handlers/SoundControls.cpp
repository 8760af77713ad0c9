#include "player/handlers/SoundControls.h"

#include <algorithm>

#include "platform/forms/Accessible.h"
#include "platform/variant/Variant.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/Sliders.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/PL.h"
#include "slider/Dravex2.h"

namespace vornic {

namespace {

constexpr int kOctaveButtons = 9;
constexpr int kLastInstrument = 127;
constexpr int kLastChordType = 12;
// Slider units in one unit of velocity and of release time (milliseconds).
constexpr double kVelocityUnits = 1000;
constexpr double kReleaseUnits = 100;

// Screen readers say a slider's value in the unit the panel takes from it.
void SayValuesIn(QWidget* place, double units, const char* unit) {
    if (!place) return;
    place->setProperty(dravex::kValueScaleProperty, units);
    place->setProperty(dravex::kValueUnitProperty, QString::fromLatin1(unit));
}

// A slider's value divided down to the stored unit, halves to the even neighbour; nothing when
// the value cannot be read or the quotient does not fit.
template <class Int>
Converted<Int> Scaled(const Variant& value, double divisor) {
    const Converted<double> v = value.ToDouble();
    if (!v) return {0, v.error};
    const Variant quotient = Variant::Double(v.value / divisor);
    if constexpr (sizeof(Int) == 2)
        return quotient.ToInt16();
    else
        return quotient.ToInt32();
}

}  // namespace

SoundControls::SoundControls(PlayerState& state, PL& pl, Output& out, MidiOutput& port,
                             Sliders& sliders)
    : state_(state), pl_(pl), out_(out), port_(port), sliders_(sliders) {}

void SoundControls::Connect() {
    using forms::Control;
    using forms::ListBox;
    // A click on a list must not take the keys away from Picture1: a list with the focus
    // would eat the arrow keys and the notes would stop reaching the layouts.
    for (ListBox* list : {pl_.List1, pl_.List2})
        if (list) list->setFocusPolicy(Qt::NoFocus);

    auto onDown = [this](Control* control, auto handler) {
        if (control) QObject::connect(control, &Control::MouseDown, &pl_, handler);
    };
    auto onUp = [this](Control* control, auto handler) {
        if (control) QObject::connect(control, &Control::MouseUp, &pl_, handler);
    };
    onDown(pl_.Image2, [this] { Image2_MouseDown(); });
    onUp(pl_.Image2, [this] { Image2_MouseUp(); });
    onDown(pl_.Image3, [this] { Image3_MouseDown(); });
    onUp(pl_.Image3, [this] { Image3_MouseUp(); });
    onDown(pl_.Image5, [this] { Image5_MouseDown(); });
    onUp(pl_.Image5, [this] { Image5_MouseUp(); });
    onDown(pl_.Image6, [this] { Image6_MouseDown(); });
    onUp(pl_.Image6, [this] { Image6_MouseUp(); });
    onDown(pl_.Image9, [this] { Image9_MouseDown(); });
    onUp(pl_.Image9, [this] { Image9_MouseUp(); });
    pl_.Image4.Connect(&Control::MouseDown, &pl_,
                       [this](int index, int, int, float, float) { Image4_MouseDown(index); });
    pl_.Image4.Connect(&Control::MouseUp, &pl_,
                       [this](int index, int button, int shift, float x, float y) {
                           Image4_MouseUp(index, button, shift, x, y);
                       });
    pl_.Image8.Connect(&Control::MouseDown, &pl_,
                       [this](int index, int, int, float, float) { Image8_MouseDown(index); });
    pl_.Image8.Connect(&Control::MouseUp, &pl_,
                       [this](int index, int button, int shift, float x, float y) {
                           Image8_MouseUp(index, button, shift, x, y);
                       });
    if (pl_.List1)
        QObject::connect(pl_.List1, &ListBox::MouseUp, &pl_,
                         [this](int, int button, int shift, float x, float y) {
                             List1_MouseUp(button, shift, x, y);
                         });
    if (pl_.List2)
        QObject::connect(pl_.List2, &ListBox::MouseUp, &pl_,
                         [this](int, int button, int shift, float x, float y) {
                             List2_MouseUp(button, shift, x, y);
                         });

    // The layout in force is checked from the start, before any mode button shows a picture.
    for (int k = 0; k < 2; ++k)
        if (forms::Image* button = pl_.Image8(k)) button->SetChecked(k == (state_.ModeII ? 1 : 0));
    SayValuesIn(pl_.mVOL, kVelocityUnits, "");
    SayValuesIn(pl_.Sus, kReleaseUnits, "ms");
    sliders_.mVOL.OnScroll([this] {
        mVOL_OnScroll();
        SliderMoved(true);
    });
    sliders_.Sus.OnScroll([this] {
        Sus_OnScroll();
        SliderMoved(false);
    });
    sliders_.mVOL.OnMouseUp([this] { SliderLetGo(true); });
    sliders_.Sus.OnMouseUp([this] { SliderLetGo(false); });
    sliders_.mVOL.OnGotFocus([this] { mVOL_GotFocus(); });
    sliders_.Sus.OnGotFocus([this] { Sus_GotFocus(); });
}

// List buttons: the list shows or hides, and in either case selects the entry its label names.

void SoundControls::Image2_MouseDown() {
    LoadSkinPicture(pl_.Image2, "roll_.bmp");
}

void SoundControls::Image2_MouseUp() {
    ToggleList(pl_.Image2, pl_.List1, pl_.Label1);
}

void SoundControls::Image3_MouseDown() {
    LoadSkinPicture(pl_.Image3, "roll_.bmp");
}

void SoundControls::Image3_MouseUp() {
    ToggleList(pl_.Image3, pl_.List2, pl_.Label2);
}

void SoundControls::ToggleList(forms::Image* button, forms::ListBox* list, forms::Label* label) {
    LoadSkinPicture(button, "roll.bmp");
    if (!list) return;
    list->setHidden(!list->isHidden());
    if (label) list->SetText(label->Caption());
}

// Lists: exactly one program change per release of the instrument list.

void SoundControls::List1_MouseUp(int, int, float, float) {
    forms::ListBox* list = pl_.List1;
    if (!list) return;
    if (list->ListIndex() < 0) list->SetListIndex(0);
    // An empty list has no entry to name or to send.
    if (list->ListIndex() >= 0) {
        if (pl_.Label1) pl_.Label1->SetCaption(list->Text());
        soundChosen_ = false;
        SendProgramChange(list->ListIndex());
    }
    list->hide();
}

void SoundControls::List2_MouseUp(int, int, float, float) {
    if (!pl_.List2) return;
    if (pl_.Label2) pl_.Label2->SetCaption(pl_.List2->Text());
    pl_.List2->hide();
}

// Octave buttons.

void SoundControls::Image4_MouseDown(int index) {
    LoadSkinPicture(pl_.Image4(index), "but_.bmp");
}

void SoundControls::Image4_MouseUp(int index, int, int, float, float) {
    for (int k = 0; k < kOctaveButtons; ++k) LoadSkinPicture(pl_.Image4(k), "but.bmp");
    LoadSkinPicture(pl_.Image4(index), "butl.bmp");
    for (int k = 0; k < kOctaveButtons; ++k)
        if (forms::Image* button = pl_.Image4(k)) button->SetChecked(k == index);
    // No bound is checked: any index sets the shift, unless it does not fit 16 bits.
    const long long shift = (static_cast<long long>(index) - 3) * 12;
    if (shift >= INT16_MIN && shift <= INT16_MAX) state_.OctaveShift = static_cast<int16_t>(shift);
    if (notesMoved_) notesMoved_();
}

// Transposition: the label's number one down or up, without bound.

void SoundControls::Image5_MouseDown() {
    LoadSkinPicture(pl_.Image5, "roll_.bmp");
}

void SoundControls::Image5_MouseUp() {
    LoadSkinPicture(pl_.Image5, "roll.bmp");
    StepTransposition(-1);
}

void SoundControls::Image6_MouseDown() {
    LoadSkinPicture(pl_.Image6, "rollu_.bmp");
}

void SoundControls::Image6_MouseUp() {
    LoadSkinPicture(pl_.Image6, "rollu.bmp");
    StepTransposition(+1);
}

void SoundControls::StepTransposition(double by) {
    if (!pl_.Label3) return;
    const Converted<double> now = Variant::Text(pl_.Label3->Caption().toStdString()).ToDouble();
    if (!now) return;
    pl_.Label3->SetCaption(QString::fromStdString(FormatGeneral(now.value + by)));
    if (notesMoved_) notesMoved_();
}

// Layout buttons.

void SoundControls::Image8_MouseDown(int index) {
    if (index == 0) LoadSkinPicture(pl_.Image8(0), "bId.bmp");
    if (index == 1) LoadSkinPicture(pl_.Image8(1), "bIId.bmp");
}

void SoundControls::Image8_MouseUp(int index, int, int, float, float) {
    // Held keys, lit indicators and sounding notes stay as they are.
    if (index == 0) {
        LoadSkinPicture(pl_.Image8(0), "bI_.bmp");
        LoadSkinPicture(pl_.Image8(1), "bII.bmp");
        state_.ModeII = false;
    } else if (index == 1) {
        LoadSkinPicture(pl_.Image8(0), "bI.bmp");
        LoadSkinPicture(pl_.Image8(1), "bII_.bmp");
        state_.ModeII = true;
    } else {
        return;
    }
    if (index == 0 || index == 1)
        for (int k = 0; k < 2; ++k)
            if (forms::Image* button = pl_.Image8(k)) button->SetChecked(k == index);
    if (layoutSelected_) layoutSelected_();
}

// Panic: every note on every channel stops (releases still ringing on their timers included);
// the held flags and indicators stay.

void SoundControls::Image9_MouseDown() {
    LoadSkinPicture(pl_.Image9, "stopd.bmp");
}

void SoundControls::Image9_MouseUp() {
    ClearPicture(pl_.Image9);
    const bool latched = state_.PedalLatched;
    if (panic_) panic_();
    port_.midiOutReset();
    // The reset lifted the sustain pedal on every channel.
    state_.SustainPedal = false;
    forms::Announce(&pl_, latched && !state_.PedalLatched
                              ? QStringLiteral("All notes stopped, sustain pedal released")
                              : QStringLiteral("All notes stopped"));
}

// Sliders: velocity 0-127 over 127000, release time 0-2500 ms over 250000.

void SoundControls::mVOL_OnScroll() {
    if (auto velocity = Scaled<int16_t>(sliders_.mVOL.BValue(), kVelocityUnits))
        state_.Velocity = velocity.value;
    FocusToPicture1();
}

void SoundControls::Sus_OnScroll() {
    if (auto time = Scaled<int32_t>(sliders_.Sus.BValue(), kReleaseUnits))
        state_.SustainTime = time.value;
    FocusToPicture1();
}

void SoundControls::mVOL_GotFocus() {
    FocusToPicture1();
}

void SoundControls::Sus_GotFocus() {
    FocusToPicture1();
}

// A move by the user, told as it goes and once more when it is over.
void SoundControls::SliderMoved(bool velocity) {
    const bool held = (velocity ? sliders_.mVOL : sliders_.Sus).MouseHeld();
    dragged_[velocity] = held;
    if (sliderMoved_) sliderMoved_(velocity, !held);
}

void SoundControls::SliderLetGo(bool velocity) {
    if (!dragged_[velocity]) return;
    dragged_[velocity] = false;
    if (sliderMoved_) sliderMoved_(velocity, true);
}

void SoundControls::FocusToPicture1() {
    if (pl_.Picture1) pl_.Picture1->SetFocus();
}

// Arrow keys.

void SoundControls::PreviousInstrument() {
    if (StepList(pl_.List1, pl_.Label1, -1, kLastInstrument)) {
        soundChosen_ = false;
        SendProgramChange(pl_.List1->ListIndex());
    }
}

void SoundControls::NextInstrument() {
    if (StepList(pl_.List1, pl_.Label1, +1, kLastInstrument)) {
        soundChosen_ = false;
        SendProgramChange(pl_.List1->ListIndex());
    }
}

void SoundControls::PreviousChordType() {
    StepList(pl_.List2, pl_.Label2, -1, kLastChordType);
}

void SoundControls::NextChordType() {
    StepList(pl_.List2, pl_.Label2, +1, kLastChordType);
}

bool SoundControls::StepList(forms::ListBox* list, forms::Label* label, int by, int last) {
    if (!list) return false;
    // No entry selected counts as -1: one step down stops there, one step up selects the first.
    const int to = list->ListIndex() + by;
    if (to < 0 || to > last || !list->SetListIndex(to)) return false;
    if (label) label->SetCaption(list->Text());
    return true;
}

void SoundControls::SendProgramChange(int index, bool alwaysBank) {
    if (index < 0 || index > kLastInstrument) return;
    SendSound(out_, {state_.Bank, static_cast<uint8_t>(index)}, alwaysBank);
    if (state_.Bank != 0 || soundChosen_) NameCurrentSound();
    if (programSent_) programSent_();
}

void SoundControls::ChooseSound(Sound sound) {
    forms::ListBox* list = pl_.List1;
    if (!list || !list->SetListIndex(sound.program)) return;
    state_.Bank = std::min<uint16_t>(sound.bank, kHighestBank);
    soundChosen_ = true;
    SendProgramChange(sound.program, /*alwaysBank=*/true);
}

void SoundControls::SetBank(uint16_t bank) {
    bank = std::min<uint16_t>(bank, kHighestBank);
    if (bank == state_.Bank) return;
    state_.Bank = bank;
    if (bank == 0 && !soundChosen_ && pl_.Label1 && pl_.List1)
        pl_.Label1->SetCaption(pl_.List1->Text());
    SendCurrentInstrument();
}

Sound SoundControls::CurrentSound() const {
    const int program = pl_.List1 ? pl_.List1->ListIndex() : -1;
    return {state_.Bank,
            static_cast<uint8_t>(program >= 0 && program <= kLastInstrument ? program : 0)};
}

void SoundControls::NameCurrentSound() {
    if (!pl_.Label1 || !pl_.List1 || pl_.List1->ListIndex() < 0) return;
    const Sound sound = CurrentSound();
    if (state_.Bank == 0 && !soundChosen_) {
        pl_.Label1->SetCaption(pl_.List1->Text());
        return;
    }
    if (const auto named = soundNames_ ? soundNames_(sound) : std::nullopt) {
        pl_.Label1->SetCaption(SoundCaption(named->sound, named->name));
        return;
    }
    // An output without names of its own: the list's name of the program, in its bank.
    QString entry = pl_.List1->Text();
    if (const int dash = entry.indexOf(QStringLiteral(" - ")); dash >= 0)
        entry = entry.mid(dash + 3);
    pl_.Label1->SetCaption(SoundCaption(sound, entry));
}

QString SoundControls::SoundCaption(Sound sound, const QString& name) {
    const QString program = QStringLiteral("%1").arg(sound.program, 3, 10, QLatin1Char('0'));
    const QString number =
        sound.bank == 0 ? program : QStringLiteral("%1:%2").arg(sound.bank).arg(program);
    return number + QStringLiteral(" - ") + name;
}

// The handlers in words.

void SoundControls::SelectOctave(int index) {
    Image4_MouseUp(index, 1, 0, 0, 0);
}

void SoundControls::SelectLayout(int index) {
    Image8_MouseUp(index, 1, 0, 0, 0);
}

void SoundControls::SwitchLayout() {
    SelectLayout(state_.ModeII ? 0 : 1);
}

void SoundControls::ApplyInstrument() {
    List1_MouseUp(1, 0, 0, 0);
}

void SoundControls::SelectInstrument(int program) {
    if (pl_.List1 && program >= 0 && program <= kLastInstrument && pl_.List1->SetListIndex(program))
        ApplyInstrument();
}

void SoundControls::SendCurrentInstrument() {
    if (pl_.List1) SendProgramChange(pl_.List1->ListIndex());
}

void SoundControls::PitchDown() {
    Image5_MouseUp();
}

void SoundControls::PitchUp() {
    Image6_MouseUp();
}

void SoundControls::Panic() {
    Image9_MouseUp();
}

void SoundControls::TakeVelocity() {
    mVOL_OnScroll();
}

void SoundControls::TakeReleaseTime() {
    Sus_OnScroll();
}

SliderCalls& SoundControls::mVOL() {
    return sliders_.mVOL;
}

SliderCalls& SoundControls::Sus() {
    return sliders_.Sus;
}

int PanelOfPL::ChordType() const {
    return pl_.List2 ? pl_.List2->ListIndex() : -1;
}

std::string PanelOfPL::Transposition() const {
    return pl_.Label3 ? pl_.Label3->Caption().toStdString() : std::string("0");
}

}  // namespace vornic
