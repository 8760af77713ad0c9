#include "player/app/PlayerParts.h"

#include <algorithm>

#include "platform/forms/MessageBox.h"
#include "player/engine/Hands.h"
#include "player/engine/ML.h"
#include "player/handlers/KeysHelp.h"

namespace vornic {

void WindowMessageBoxes::Show(const std::string& text, const std::string& title, MsgIcon icon,
                              const std::string& details) {
    forms::ShowMessageBox(
        QString::fromStdString(text), QString::fromStdString(title),
        icon == MsgIcon::Stop ? forms::MsgIcon::Critical : forms::MsgIcon::Information,
        QString::fromStdString(details));
}

WindowTimer::WindowTimer(MonotonicClock& clock)
    : clock_(clock), timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // The wish is used up before it runs: `due` may well ask for the next one.
        auto due = std::move(due_);
        due_ = nullptr;
        if (due) due();
    });
}

WindowTimer::~WindowTimer() = default;

void WindowTimer::WakeAt(std::chrono::nanoseconds when, std::function<void()> due) {
    due_ = std::move(due);
    // Whole milliseconds, rounded up: a timer that fires early would find nothing due yet.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - clock_.Now());
    timer_->start(static_cast<int>(std::max<int64_t>(wait.count(), 0)));
}

namespace {

// The MIDI service's options, with the output the command line chose for this run.
midi::MidiSystem::Options WithThisRunDevice(midi::MidiSystem::Options midi,
                                            const StartChoices& choices) {
    if (!choices.outputDevice.empty()) midi.thisRunDevice = choices.outputDevice;
    return midi;
}

}  // namespace

PlayerParts::PlayerParts(Options options)
    : startChoices(std::move(options.startChoices)),
      reg(options.reg ? *options.reg : registry::Registry::User()),
      settings(reg),
      boxes(options.boxes ? *options.boxes : windowBoxes),
      lock(options.lockFile),
      midi(settings.devices, WithThisRunDevice(std::move(options.midi), startChoices)),
      panelReadout(pl),
      timer(clock),
      bendTimer(options.clock ? *options.clock : clock),
      out(state, midi),
      timed(out, options.clock ? *options.clock : clock),
      timing(options.clock ? nullptr : std::make_unique<TimingThread>(timed)),
      engine{state,
             out,
             panelReadout,
             options.timer ? *options.timer : timer,
             options.clock ? *options.clock : clock,
             &timed},
      port(state, midi, engine, lock, boxes),
      sliders(pl, reg),
      sound(state, pl, out, port, sliders),
      keyboard(state, pl, engine, sound),
      mouseKeys(state, pl, engine),
      midiInput(state, pl, midi, engine),
      keyLabels(pl, state, panelReadout, keyboard),
      noteNames(pl, state, panelReadout, keyLabels),
      keyMaps(keyboard, sound),
      keyMapEditor({pl, keyboard, mouseKeys, keyLabels, keyMaps, boxes}),
      soundingKeys(pl, state, panelReadout, out),
      splitKeys(pl, state),
      scaleKeys(pl, state, panelReadout),
      accessibleKeys(pl, state, panelReadout, keyLabels, soundingKeys),
      expression({state, pl, out, engine, sound, options.clock ? *options.clock : clock,
                  options.bendTimer ? *options.bendTimer : bendTimer},
                 [this] {
                     return KeysHelp(keyboard.MapInUse(),
                                     [this](int16_t code) { return keyLabels.KeyName(code); });
                 }),
      playingStyle(
          {state, pl, timed, expression, scaleKeys, options.clock ? *options.clock : clock}),
      lifecycle(pl, state, reg, port, sound, options.endProgram),
      chrome(pl, reg, port, std::move(options.addresses)),
      heldNotes(keyboard, mouseKeys, midiInput),
      outputChoice({state, pl, midi, port, sound, heldNotes, chrome, boxes, settings.devices}),
      inputChoice({midiInput, boxes, settings.options}),
      soundFontChoice({state, pl, midi, sound, boxes, settings.synth},
                      std::move(options.dialogs.soundFont)),
      recordingChoice({state, pl, midi, out, boxes}, std::move(options.dialogs.recording)),
      channelChoice({state, out, engine, sound, heldNotes, settings.options}),
      keyChoices({keyboard, keyLabels, noteNames, mouseKeys, keyMaps, keyMapEditor, boxes,
                  settings.options}),
      playingChoices({pl, playingStyle, settings.playing}, std::move(options.dialogs.tempo)),
      soundsChoice({state, pl, midi, sound, settings.options}),
      controllersChoice({pl, out, settings.options}),
      handsChoice({state, out, keyboard, mouseKeys, soundsChoice, expression, settings.options}),
      // Restored and saved in this order: the channel, the input, the keys, how they play, the
      // sounds.
      choices(chrome,
              {&outputChoice, &soundFontChoice, &recordingChoice, &channelChoice, &inputChoice,
               &keyChoices, &playingChoices, &soundsChoice, &controllersChoice, &handsChoice}) {
    // What the timed playing changes at the output is told on the window's thread.
    out.SetPoster([this](std::function<void()> call) {
        QMetaObject::invokeMethod(&pl, std::move(call), Qt::QueuedConnection);
    });
    sound.Connect();
    keyboard.Connect();
    mouseKeys.Connect();
    chrome.Connect();
    choices.Connect();
    outputChoice.ConnectLabel();
    // The Menu key and Shift+F10 open the window's menu (which lets go of the keys held, as
    // every popup does).
    keyboard.WhenMenuKey([this] { chrome.OpenMenuFromKeyboard(); });
    // The mode buttons put mode I or II in use again; the key labels follow the map and the
    // key mapping, and the keys' names for screen readers follow these, the octave and the
    // transposition.
    sound.WhenLayoutSelected([this] {
        keyboard.LayoutSelected();
        keyLabels.Refresh();
        accessibleKeys.Renamed();
    });
    keyboard.WhenMappingChanged([this] {
        keyLabels.Refresh();
        accessibleKeys.Renamed();
    });
    sound.WhenNotesMoved([this] {
        soundingKeys.Refresh();
        scaleKeys.Refresh();
        keyLabels.Refresh();  // the keys of notes of their own label other on-screen keys now
        noteNames.Refresh();
        accessibleKeys.Renamed();
    });
    // Mode I and mode II play from their files, read like any key map.
    keyMaps.LoadModeMaps();
    // The expression controls: their keys before the layouts', back to rest with every reset
    // and before a channel change, the modulation again after every program change.
    expression.Connect();
    keyboard.UseExpression(&expression);
    // Tab, Backspace and Enter: the arpeggiator, its latch and the tap.
    expression.UseTimedControls(&playingStyle);
    port.WhenReset([this] { expression.AfterReset(); });
    // What a new program starts without goes out again: the modulation, the knobs.
    auto afterProgram = [this] {
        expression.AfterProgramChange();
        controllersChoice.AfterProgramChange();
    };
    sound.WhenProgramSent([this, afterProgram] {
        afterProgram();
        soundsChoice.ProgramSent();
        noteNames.Refresh();  // a drum kit names its keys' sounds
    });
    // The two hands: what shows them follows each change, and a part's new sound is followed by
    // the modulation and the knobs on its channel too.
    handsChoice.onSoundSent = afterProgram;
    handsChoice.onChanged = [this] {
        splitKeys.Refresh();
        soundingKeys.Refresh();
        noteNames.Refresh();
        accessibleKeys.Renamed();
        expression.ShowState();
        soundsChoice.ProgramSent();
    };
    keyboard.WhenHands([this](ControlAction action) {
        if (action == ControlAction::Split) handsChoice.ToggleSplit();
        if (action == ControlAction::Layer) handsChoice.ToggleLayer();
    });
    channelChoice.onChannelChanging = [this] {
        StopTimedPlaying(engine);
        expression.BeforeChannelChange();
    };
    channelChoice.onStateChanged = [this] {
        // The parts beside the upper part's channel are others now.
        TellOutputOfParts(out, state);
        soundingKeys.Refresh();
        expression.ShowState();
        soundsChoice.SoundsChanged();
        noteNames.Refresh();
    };
    // The keys' names: their notes, and where drums play (channel 10, a drum kit), their sounds;
    // screen readers hear them in the keys' names.
    noteNames.Connect();
    noteNames.SetDrumsPlay([this](int index) {
        const uint8_t channel = ChannelOfKey(state, index);
        const Sound plays = LowerKey(state, index) ? LowerSound(state) : sound.CurrentSound();
        return channel == 9 || soundsChoice.PlaysDrumKit(plays, channel);
    });
    noteNames.WhenRenamed([this] { accessibleKeys.Renamed(); });
    playingStyle.onScaleChanged = [this] { noteNames.Refresh(); };
    accessibleKeys.UseNoteNames(&noteNames);
    // The sounds on offer follow the output and its SoundFont.
    outputChoice.onOpened = [this] {
        handsChoice.SendSounds();
        soundsChoice.SoundsChanged();
    };
    soundFontChoice.onChanged = [this] { soundsChoice.SoundsChanged(); };
    recordingChoice.onStateChanged = [this] { expression.ShowState(); };
    mouseKeys.onStruck = [this](int velocity) { expression.ShowStruck(velocity); };
    sound.WhenSliderMoved(
        [this](bool velocity, bool settled) { expression.ShowSlider(velocity, settled); });
    // Panic lets go of the notes the MIDI input holds: their note offs would find nothing.
    sound.WhenPanic([this] { midiInput.ReleaseAll(); });
    // An output that stops working after it opened (the built-in synthesizer, whose SoundFont
    // or audio driver failed on its worker): one chosen from the menu goes back as a switch
    // that does not open does; the one of the start ends the program as a failed open does,
    // with the same box and status, and nothing saved. The one of the start that played and
    // then lost its server (JACK stopped) leaves the player running without an output.
    midi.SetStartedHandler([this](midi::HMIDIOUT h) {
        outputChoice.SwitchedOutputStarted(h);
        if (h == state.hMidiOut) soundsChoice.SoundsChanged();
    });
    midi.SetFailureHandler([this, end = std::move(options.endProgram)](midi::HMIDIOUT h) {
        if (h != state.hMidiOut || outputChoice.SwitchedOutputFailed(h)) return;
        if (midi.Lost(h)) return outputChoice.OutputLost(h);
        boxes.Show(std::string(ML::kOpenFailedText), std::string(ML::kErrorTitle), MsgIcon::Stop,
                   ML::WhyTheStartEnded());
        if (end) end(Lifecycle::kRefusedToStart);
    });
}

}  // namespace vornic
