#include "player/app/PlayerParts.h"

#include "platform/forms/MessageBox.h"
#include "platform/forms/Pump.h"
#include "player/engine/ML.h"

namespace vornic {

void WindowMessageBoxes::Show(const std::string& text, const std::string& title, MsgIcon icon) {
    forms::ShowMessageBox(
        QString::fromStdString(text), QString::fromStdString(title),
        icon == MsgIcon::Stop ? forms::MsgIcon::Critical : forms::MsgIcon::Information);
}

void WindowPump::DoEvents() {
    forms::DoEvents();
}

PlayerParts::PlayerParts(Options options)
    : reg(options.reg ? *options.reg : registry::Registry::User()),
      boxes(options.boxes ? *options.boxes : windowBoxes),
      lock(options.lockFile),
      midi(reg, std::move(options.midi)),
      port(state, midi, lock, boxes),
      sliders(pl, reg),
      sound(state, pl, midi, sliders),
      panelReadout(pl),
      engine{state, midi, panelReadout, pump, clock},
      keyboard(state, pl, engine, sound),
      lifecycle(pl, state, reg, port, sound, std::move(options.endProgram)),
      chrome(pl, reg, port, std::move(options.addresses)) {
    sound.Connect();
    keyboard.Connect();
    chrome.Connect();
    // An output that stops working after the start (the built-in synthesizer, whose SoundFont
    // or audio driver failed on its worker) ends the program as a failed open does: the same
    // box, then the end, with a failure status and nothing saved.
    midi.SetFailureHandler([this, end = std::move(options.endWithFailure)](midi::HMIDIOUT h) {
        if (h != state.hMidiOut) return;
        boxes.Show(std::string(ML::kOpenFailedText), std::string(ML::kErrorTitle), MsgIcon::Stop);
        if (end) end();
    });
}

}  // namespace vornic
