/*
 * Builds the parts of the player on one another, routes the window's Load, Activate and
 * QueryUnload signals to Lifecycle, and answers the calls that come back through LifecycleCalls.
 * Start-up runs from Start through the Load signal into lifecycle_, whose verdict lands in
 * started_. Start and RequestClose both act on that flag.
 */
#include "player/window/Player.h"

#include <QObject>

#include "platform/forms/MessageBox.h"
#include "platform/forms/Pump.h"
#include "player/engine/ML.h"

namespace vornic {

void WindowMessageBoxes::Show(const std::string& text, const std::string& title, MsgIcon icon) {
    forms::ShowMessageBox(
        QString::fromStdString(text), QString::fromStdString(title),
        icon == MsgIcon::Stop ? forms::MsgIcon::Critical : forms::MsgIcon::Information);
}

void Player::Pump::DoEvents() {
    forms::DoEvents();
}

Player::Player(Options options)
    : reg(options.reg ? *options.reg : registry::Registry::User()),
      boxes_(options.boxes ? *options.boxes : windowBoxes_),
      lock_(options.lockFile) {
    // Each part takes references to parts built above it, so the order matters: sliders_ needs
    // pl_, sound_ needs sliders_, keyboard_ needs engine_ and sound_.
    midi_ = std::make_unique<midi::MidiSystem>(reg, std::move(options.midi));
    pl_ = std::make_unique<PL>();
    sliders_ = std::make_unique<Sliders>(*pl_, reg);
    sound_ = std::make_unique<SoundControls>(state, *pl_, *midi_, *sliders_);
    panel_ = std::make_unique<PanelOfPL>(*pl_);
    engine_ = std::make_unique<NoteEngine>(NoteEngine{state, *midi_, *panel_, pump_, clock_});
    keyboard_ = std::make_unique<Keyboard>(state, *pl_, *engine_, *sound_);
    lifecycle_ = std::make_unique<Lifecycle>(*pl_, state, reg, *this, options.endProgram);
    chrome_ = std::make_unique<Chrome>(*pl_, reg, *this, options.addresses);

    // Start reads started_ as soon as LoadForm returns, so this handler has to run within that
    // call.
    QObject::connect(pl_.get(), &PL::Load, pl_.get(), [this] { started_ = lifecycle_->Load(); });
    QObject::connect(pl_.get(), &PL::Activate, pl_.get(), [this] { lifecycle_->Activate(); });
    QObject::connect(pl_.get(), &PL::QueryUnload, pl_.get(),
                     [this](bool& cancel, int mode) { lifecycle_->QueryUnload(cancel, mode); });
    sound_->Connect();
    keyboard_->Connect();
    chrome_->Connect();
}

Player::~Player() {
    // The windows go before the parts their handlers use.
    chrome_.reset();
    // A part is freed before what it refers to: keyboard_ before sound_, sound_ before sliders_,
    // sliders_ before pl_. midi_ is left to member destruction and so outlives them.
    keyboard_.reset();
    lifecycle_.reset();
    sound_.reset();
    sliders_.reset();
    pl_.reset();
}

bool Player::Start() {
    pl_->LoadForm();
    if (!started_) return false;
    pl_->ShowForm();
    return true;
}

void Player::RequestClose() {
    // Ignored unless the Load handler has reported success.
    if (started_) pl_->close();
}

bool Player::CheckPrevInstance() {
    return ML::CheckPrevInstance(boxes_, lock_);
}
bool Player::CheckMidiDevices() {
    return ML::CheckMidiDevices(boxes_, *midi_);
}
bool Player::OpenMidiOut() {
    return ML::OpenMidiOut(boxes_, *midi_, state);
}
void Player::midiOutReset() {
    midi_->midiOutReset(state.hMidiOut);
}
void Player::midiOutClose() {
    midi_->midiOutClose(state.hMidiOut);
}
void Player::Image4_MouseUp(int index) {
    sound_->Image4_MouseUp(index, 1, 0, 0, 0);
}
void Player::Image8_MouseUp(int index) {
    sound_->Image8_MouseUp(index, 1, 0, 0, 0);
}
void Player::List1_MouseUp() {
    sound_->List1_MouseUp(1, 0, 0, 0);
}
void Player::mVOL_OnScroll() {
    sound_->mVOL_OnScroll();
}
void Player::Sus_OnScroll() {
    sound_->Sus_OnScroll();
}

// Inside Player the plain name Slider is the selector, so the control's type is spelled
// vornic::Slider. Any selector other than mVOL gives Sus.
vornic::Slider& Player::SliderOf(Slider s) {
    return s == Slider::mVOL ? sliders_->mVOL : sliders_->Sus;
}
void Player::ASelBackground1(Slider s, const std::string& path, int16_t topPos) {
    SliderOf(s).ASelBackground1(path, topPos);
}
void Player::gRange(Slider s, const Variant& range) {
    SliderOf(s).SetRange(range);
}
bool Player::ASetValue(Slider s, const Variant& value) {
    // Every result code other than S_OK itself comes back as false.
    return SliderOf(s).ASetValue(value) == com::S_OK;
}
Variant Player::BValue(Slider s) {
    return SliderOf(s).BValue();
}

}  // namespace vornic
