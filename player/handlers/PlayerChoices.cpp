/*
 * Carries out what the user picks in the player's menu and keeps those choices between runs. Each
 * menu is filled or marked as it opens, from the state of the parts, and a click leads to a method
 * that makes the change, then announces it or tells why it failed. A change of output runs in a
 * fixed order: stop the held notes, reset, close, open, send the instrument. As an output can open
 * and fail later, the switch remembers what to go back to until reports on its handle arrive.
 * Restore reads the stored options, and StartInput and RestoreKeyMap then apply the two it only
 * remembers.
 */
#include "player/handlers/PlayerChoices.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/forms/Accessible.h"
#include "platform/forms/FileDialog.h"
#include "platform/forms/Menu.h"
#include "platform/logging/Log.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/Chrome.h"
#include "player/handlers/KeyLabels.h"
#include "player/handlers/KeyMapEditor.h"
#include "player/handlers/KeyMaps.h"
#include "player/handlers/Keyboard.h"
#include "player/handlers/MidiInput.h"
#include "player/handlers/MouseKeys.h"
#include "player/handlers/SoundControls.h"
#include "player/resources/MnuDescription.h"
#include "player/settings/KeyOptions.h"
#include "player/settings/RG.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"

namespace vornic {

using registry::HKEY_CURRENT_USER;
using registry::HKEY_LOCAL_MACHINE;

namespace {

constexpr const char* kRecordCaption = "&Record to MIDI File...";
// The MIDI input's name under the Options key.
constexpr const char* kInputValue = "MidiInput";
constexpr const char* kStopRecordingCaption = "&Stop Recording";

// The name by which Connect and ShowChoices both find a channel's item; channels count from 1
// here.
QString ChannelItemName(int channel) {
    return QStringLiteral("channel%1").arg(channel);
}

// A device name as a menu caption: an "&" in it is shown, not taken as an access key.
QString CaptionOf(const std::string& name) {
    return QString::fromStdString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

PlayerChoices::PlayerChoices(Parts parts, Dialogs dialogs)
    : p_(parts), dialogs_(std::move(dialogs)) {
    // Only a dialog the caller left empty gets the real one, so a caller can answer in the user's
    // place.
    if (!dialogs_.soundFont)
        dialogs_.soundFont = [](QWidget* owner, const QString& start) {
            return forms::AskFileToOpen(owner, QStringLiteral("SoundFont"), start,
                                        QStringLiteral("SoundFonts (*.sf2 *.sf3)"));
        };
    if (!dialogs_.recording)
        dialogs_.recording = [](QWidget* owner, const QString& suggested) {
            return forms::AskFileToSave(owner, QStringLiteral("Record to MIDI File"), suggested,
                                        QStringLiteral("Standard MIDI Files (*.mid *.midi)"));
        };
}

void PlayerChoices::Connect() {
    // The menu's items are connected when Chrome reports the menu window made, through the other
    // Connect.
    p_.chrome.onMnuMade = [this](Mnu& mnu) { Connect(mnu); };
    if (p_.pl.Label4)
        QObject::connect(p_.pl.Label4, &forms::Control::Click, this, [this] { Label4_Click(); });
}

void PlayerChoices::Connect(Mnu& mnu) {
    // Marks and lists are brought up to date on opening, so a change made elsewhere needs no call
    // to the menu.
    connect(mnu.m_mnu, &forms::Menu::Opening, this, [this, &mnu] { ShowChoices(mnu); });
    connect(mnu.outputMenu, &forms::Menu::Opening, this, [this, &mnu] { FillOutputMenu(mnu); });
    connect(mnu.inputMenu, &forms::Menu::Opening, this, [this, &mnu] { FillInputMenu(mnu); });
    connect(mnu.soundFontItem, &forms::MenuItem::Click, this, [this] { AskAndChangeSoundFont(); });
    connect(mnu.recordItem, &forms::MenuItem::Click, this, [this] {
        // One item starts and stops: the recorder's state at the click decides, not the caption.
        if (p_.out.Recording())
            StopRecording();
        else
            AskAndRecord();
    });
    // The number is captured by value, so each item keeps its own channel after the loop has moved
    // on.
    for (int channel = 1; channel <= resources::kMidiChannels; ++channel)
        connect(mnu.channelMenu->Item(ChannelItemName(channel)), &forms::MenuItem::Click, this,
                [this, channel] { SelectChannel(channel); });
    connect(mnu.byPositionItem, &forms::MenuItem::Click, this,
            [this] { ChooseKeyMapping(keyboard::KeyMapping::ByPosition); });
    connect(mnu.byLetterItem, &forms::MenuItem::Click, this,
            [this] { ChooseKeyMapping(keyboard::KeyMapping::ByLetter); });
    connect(mnu.keyLabelsItem, &forms::MenuItem::Click, this, [this] {
        // The label and velocity items toggle: the new state is read back after the change, and
        // that is what gets announced.
        p_.keyLabels.SetShown(!p_.keyLabels.Shown());
        Announce(p_.keyLabels.Shown() ? QStringLiteral("Key labels shown")
                                      : QStringLiteral("Key labels hidden"));
    });
    connect(mnu.velocityFromMouseItem, &forms::MenuItem::Click, this, [this] {
        p_.mouseKeys.SetVelocityFromPosition(!p_.mouseKeys.VelocityFromPosition());
        Announce(p_.mouseKeys.VelocityFromPosition()
                     ? QStringLiteral("Velocity from mouse position on")
                     : QStringLiteral("Velocity from mouse position off"));
    });
    connect(mnu.keysMenu, &forms::Menu::Opening, this, [this, &mnu] { FillKeyMapsMenu(mnu); });
    connect(mnu.editKeyMapItem, &forms::MenuItem::Click, this, [this] { p_.keyMapEditor.Open(); });
}

// The check marks and captions say what is chosen now.
void PlayerChoices::ShowChoices(Mnu& mnu) {
    mnu.recordItem->SetCaption(
        QString::fromLatin1(p_.out.Recording() ? kStopRecordingCaption : kRecordCaption));
    // The state counts channels from 0 and the menu from 1: a stored 9 marks channel 10.
    for (int channel = 1; channel <= resources::kMidiChannels; ++channel)
        mnu.channelMenu->Item(ChannelItemName(channel))
            ->SetChecked(channel == p_.state.Channel + 1);
    const bool byPosition = p_.keyboard.Mapping() == keyboard::KeyMapping::ByPosition;
    mnu.byPositionItem->SetChecked(byPosition);
    mnu.byLetterItem->SetChecked(!byPosition);
    mnu.keyLabelsItem->SetChecked(p_.keyLabels.Shown());
    mnu.velocityFromMouseItem->SetChecked(p_.mouseKeys.VelocityFromPosition());
}

// The devices as they are now: a port plugged in since the last look is there.
void PlayerChoices::FillOutputMenu(Mnu& mnu) {
    forms::Menu& menu = *mnu.outputMenu;
    menu.Clear();
    const std::string current = p_.midi.NameOf(p_.state.hMidiOut);
    for (const std::string& name : p_.midi.DeviceNames()) {
        // The item is named by the device's exact name; only the caption has its "&" doubled. The
        // click captures a copy of the name, since this list is gone by then.
        forms::MenuItem* item = menu.AddItem(QString::fromStdString(name), CaptionOf(name));
        item->SetChecked(name == current);
        connect(item, &forms::MenuItem::Click, this, [this, name] { SwitchOutput(name); });
    }
}

// None first, then the inputs as they are now.
void PlayerChoices::FillInputMenu(Mnu& mnu) {
    forms::Menu& menu = *mnu.inputMenu;
    menu.Clear();
    const std::string current = p_.midiInput.Current();
    std::vector<std::string> names = {std::string(MidiInput::kNone)};
    for (std::string& name : p_.midiInput.Names()) names.push_back(std::move(name));
    for (const std::string& name : names) {
        forms::MenuItem* item = menu.AddItem(QString::fromStdString(name), CaptionOf(name));
        // With no input open, Current() is empty and the mark goes to the None entry.
        item->SetChecked(current.empty() ? name == MidiInput::kNone : name == current);
        connect(item, &forms::MenuItem::Click, this, [this, name] { SelectInput(name); });
    }
}

// The maps as their folders hold them now: one saved or copied there since the last look is
// there.
void PlayerChoices::FillKeyMapsMenu(Mnu& mnu) {
    // Only the items added at the last opening are taken out; the menu's fixed entries stay. The
    // list is emptied with them, so no removed item is touched again.
    for (forms::MenuItem* item : keyMapItems_) mnu.keysMenu->RemoveItem(item);
    keyMapItems_.clear();
    const std::string inUse = p_.keyMaps.InUse();
    for (const KeyMapFile& file : p_.keyMaps.List()) {
        forms::MenuItem* item = mnu.keysMenu->InsertItem(
            QString::fromLatin1(resources::kKeyMapItemPrefix) + QString::fromStdString(file.id),
            CaptionOf(file.name), mnu.editSeparator);
        item->SetChecked(file.id == inUse);
        connect(item, &forms::MenuItem::Click, this, [this, id = file.id] { ChooseKeyMap(id); });
        keyMapItems_.push_back(item);
    }
    // While the editor is open its item is greyed, so the menu cannot open it a second time.
    mnu.editKeyMapItem->SetEnabled(!p_.keyMapEditor.IsOpen());
}

void PlayerChoices::ChooseKeyMapping(keyboard::KeyMapping mapping) {
    // Choosing the mapping already in use changes nothing and announces nothing.
    if (mapping == p_.keyboard.Mapping()) return;
    p_.keyboard.SetKeyMapping(mapping);
    Announce(mapping == keyboard::KeyMapping::ByPosition ? QStringLiteral("Keys by position")
                                                         : QStringLiteral("Keys by letter"));
}

bool PlayerChoices::ChooseKeyMap(const std::string& id) {
    // Read before Choose, which may change it: only a real change of map is announced.
    const std::string before = p_.keyMaps.InUse();
    // An empty result means the map is in use now; otherwise it holds the reason, which goes into
    // the message.
    const std::optional<std::string> why = p_.keyMaps.Choose(id);
    if (!why) {
        // Mode I and II say themselves, as the mode buttons do.
        if (id != before && p_.keyboard.OtherMapInUse())
            Announce(QStringLiteral("Key map: %1")
                         .arg(QString::fromStdString(p_.keyboard.MapInUse().name)));
        return true;
    }
    Tell(QStringLiteral("Unable to read the key map \"%1\": %2.\nThe key map in use stays.")
             .arg(QString::fromStdString(id), QString::fromStdString(*why)));
    return false;
}

void PlayerChoices::Label4_Click() {
    Mnu& mnu = p_.chrome.MnuWindow();
    const forms::TwipsRect label = p_.pl.Label4->Geometry();
    // The list of outputs drops down at the label's lower left corner, all in twips.
    forms::PopupMenu(p_.pl, *mnu.outputMenu, label.left, label.top + label.height);
}

// Notes can be held from three sources: the computer keyboard, the mouse and the MIDI input. Each
// lets go through its own records, so none still believes a key is down afterwards. This has to
// run while the old output and channel are still in use, or the note offs would go elsewhere.
void PlayerChoices::StopHeldNotes() {
    p_.keyboard.ReleaseHeldKeys();
    p_.mouseKeys.LetGo();
    p_.midiInput.ReleaseAll();
}

// Finds the device by name and opens it. The handle in the state is replaced only after the open
// succeeded; an unknown name and a failed open both return false. Closing the output used before
// is the caller's task.
bool PlayerChoices::OpenDevice(const std::string& name) {
    const auto id = p_.midi.DeviceId(name);
    if (!id) return false;
    midi::HMIDIOUT handle = 0;
    if (p_.midi.midiOutOpen(&handle, *id, 0, 0, midi::CALLBACK_NULL) != midi::MMSYSERR_NOERROR)
        return false;
    p_.state.hMidiOut = handle;
    return true;
}

// Returns true once the output has opened, or if it is the one in use already; it may still be
// starting then. Example: A plays, B is chosen and is still starting, then C is chosen and does
// not open. The name in use is B, but beforeSwitch_ is A, so the player goes back to A.
bool PlayerChoices::SwitchOutput(const std::string& name) {
    const std::string now = p_.midi.NameOf(p_.state.hMidiOut);
    if (name == now) return true;
    // A failed switch goes back to what played and is kept: not to an output still starting.
    const std::string back = switched_ && starting_ ? beforeSwitch_ : now;
    // The held notes stop the way their keys' releases would, then the reset sends every
    // release still waiting: nothing keeps sounding on the old device.
    StopHeldNotes();
    // The reset must reach the old device, so it comes before the close, and the close before the
    // new open.
    p_.port.midiOutReset();
    p_.port.midiOutClose();
    if (!OpenDevice(name)) {
        // The reason may be empty; the log line then leaves out the brackets.
        const std::string& why = p_.midi.OpenProblem();
        qCWarning(lcMidi, "the MIDI output \"%s\" did not open%s: back to \"%s\"", name.c_str(),
                  why.empty() ? "" : (" (" + why + ")").c_str(), back.c_str());
        Tell(QStringLiteral("Unable to open the MIDI output \"%1\".")
                 .arg(QString::fromStdString(name)));
        GoBack(back);
        return false;
    }
    Opened(name, back, /*keep=*/true);
    return true;
}

// Records a successful open so that later reports on this handle can be matched to it. The value
// set aside by an earlier switch is dropped, because it belongs to that switch. With `keep` false,
// as when going back, nothing is stored and no start is waited for.
void PlayerChoices::Opened(const std::string& name, const std::string& back, bool keep) {
    switched_ = p_.state.hMidiOut;
    beforeSwitch_ = back;
    replacedChoice_.reset();
    p_.pl.Label4->SetCaption(QString::fromStdString(name));
    // The newly opened device has not been told the instrument yet.
    p_.sound.SendCurrentInstrument();
    // An output that has opened but not started is not stored yet: SwitchedOutputStarted does that
    // when the report comes. One that has started already is stored at once.
    starting_ = keep && !p_.midi.Started(switched_);
    if (keep && !starting_) Keep(name);
}

// The store is left as it is: a switch is kept only once its output plays, so it still names
// the output gone back to (or, after --output, what it named before).
void PlayerChoices::GoBack(const std::string& back) {
    // Cleared first, so that a late report on the output that failed matches nothing and is
    // ignored.
    switched_ = 0;
    starting_ = false;
    if (back.empty() || !OpenDevice(back)) {
        if (!back.empty())
            qCWarning(lcMidi, "\"%s\" does not open again either: no MIDI output", back.c_str());
        // An empty caption shows that the player has no output now.
        p_.pl.Label4->SetCaption(QString());
        return;
    }
    // Nothing further back: should it fail too, the player is left without an output.
    Opened(back, std::string(), /*keep=*/false);
}

// The old value is set aside before it is overwritten, so that SwitchedOutputFailed can put it
// back if the output fails after it was kept.
void PlayerChoices::Keep(const std::string& name) {
    replacedChoice_ =
        p_.reg.GetString(HKEY_CURRENT_USER, midi::kMidiMapperKey, midi::kMidiMapperValue);
    WriteRegString(p_.reg, HKEY_CURRENT_USER, midi::kMidiMapperKey, midi::kMidiMapperValue, name);
}

void PlayerChoices::SwitchedOutputStarted(midi::HMIDIOUT handle) {
    // Handle 0 is no output, another handle belongs to an earlier switch, and without starting_
    // there is nothing left to store.
    if (handle == 0 || handle != switched_ || !starting_) return;
    starting_ = false;
    Keep(p_.midi.NameOf(handle));
}

// Goes back to the output before the switch, if the handle is the one last switched to. False
// means the handle is not that one and nothing was done, so the caller has to deal with it.
bool PlayerChoices::SwitchedOutputFailed(midi::HMIDIOUT handle) {
    if (handle == 0 || handle != switched_) return false;
    // Both names are copied now: the handle is closed further down, and GoBack gives beforeSwitch_
    // a new value.
    const std::string name = p_.midi.NameOf(handle);
    const std::string back = beforeSwitch_;
    // A device that lost its server after it played has said so already, and stays the kept
    // choice: its server may well come back.
    const bool lost = p_.midi.Lost(handle);
    const std::string where = back.empty() ? "no MIDI output" : "back to \"" + back + "\"";
    // A loss has been logged as a problem already, so only the step back is noted; a failed start
    // is logged here as a warning.
    if (lost)
        qCInfo(lcMidi, "%s", where.c_str());
    else
        qCWarning(lcMidi, "the MIDI output \"%s\" stopped working: %s", name.c_str(),
                  where.c_str());
    Tell((lost ? QStringLiteral("The MIDI output \"%1\" stopped working.")
               : QStringLiteral("Unable to open the MIDI output \"%1\"."))
             .arg(QString::fromStdString(name)));
    // Kept already, it gives the store back to what it named before.
    if (replacedChoice_ && !lost)
        WriteRegString(p_.reg, HKEY_CURRENT_USER, midi::kMidiMapperKey, midi::kMidiMapperValue,
                       *replacedChoice_);
    // The same order as in SwitchOutput: held notes, reset, close, and only then the older output
    // is opened.
    StopHeldNotes();
    p_.port.midiOutReset();
    p_.port.midiOutClose();
    GoBack(back);
    return true;
}

// Unlike SwitchedOutputFailed, this goes back to no other output: the player stays silent until
// the user picks one. The stored choice is left alone.
void PlayerChoices::OutputLost(midi::HMIDIOUT handle) {
    // Read while the handle is still open, for the message at the end.
    const std::string name = p_.midi.NameOf(handle);
    StopHeldNotes();
    p_.port.midiOutReset();
    p_.port.midiOutClose();
    p_.pl.Label4->SetCaption(QString());
    Tell(QStringLiteral("The MIDI output \"%1\" stopped working.\nChoose another one in the menu's "
                        "MIDI Output list.")
             .arg(QString::fromStdString(name)));
}

void PlayerChoices::AskAndChangeSoundFont() {
    // The dialog opens on the SoundFont in use, selected in its folder.
    std::filesystem::path now;
    // The running synthesizer knows its font best; without one the stored choice serves, and with
    // neither the dialog starts in the system's SoundFont folder.
    if (const midi::FluidSynthOut* synth = p_.midi.SynthOf(p_.state.hMidiOut))
        now = synth->SoundFont();
    else if (auto stored = p_.reg.GetString(HKEY_CURRENT_USER, midi::kSynthKey, "SoundFont"))
        now = *stored;
    const QString start = now.empty() ? QStringLiteral("/usr/share/sounds/sf2")
                                      : QString::fromStdString(now.string());
    // A cancelled dialog gives no file, and nothing changes.
    if (const auto file = dialogs_.soundFont(&p_.pl, start)) ChangeSoundFont(file->toStdString());
}

void PlayerChoices::ChangeSoundFont(const std::filesystem::path& file) {
    // Both helpers capture by value because the synthesizer's callback takes copies of them and
    // may run after this method has returned.
    auto keep = [this, file] {
        WriteRegString(p_.reg, HKEY_CURRENT_USER, midi::kSynthKey, "SoundFont", file.string());
    };
    // `why` is a sentence: "the SoundFont FILE did not load: it is not a SoundFont".
    auto refuse = [this](const std::string& why) {
        qCWarning(lcSynth, "%s", why.c_str());
        QString text = QString::fromStdString(why);
        // The reason starts in lower case for the log; in the message it begins a sentence. The
        // check keeps an empty text from being indexed.
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        Tell(text + QStringLiteral(".\nThe SoundFont in use stays."));
    };
    // What its first bytes tell is told at once; what only loading tells, when it has loaded.
    if (const std::string problem = midi::SoundFontProblem(file); !problem.empty())
        return refuse("the SoundFont " + file.string() + " did not load: " + problem);
    midi::FluidSynthOut* synth = p_.midi.SynthOf(p_.state.hMidiOut);
    // With another kind of output in use there is no font to load: the file is only stored for the
    // synthesizer's next use.
    if (!synth) {
        keep();
        Announce(QStringLiteral("SoundFont for the synthesizer: %1")
                     .arg(QString::fromStdString(file.filename().string())));
        return;
    }
    // Remembered to tell, when the font has loaded, whether the output that asked for it is still
    // the one in use.
    const midi::HMIDIOUT handle = p_.state.hMidiOut;
    const bool started = synth->ChangeSoundFont(file, [this, handle, file, keep, refuse](
                                                          bool ok, const std::string& problem) {
        // The choice is stored only after the font has loaded, so a font that fails never replaces
        // the stored one.
        if (!ok) return refuse(problem);
        keep();
        Announce(
            QStringLiteral("SoundFont: %1").arg(QString::fromStdString(file.filename().string())));
        // The new font's own sound of the instrument, on the output that asked for it.
        if (p_.state.hMidiOut == handle) p_.sound.SendCurrentInstrument();
    });
    // A false result means the request was not taken up; nothing has been stored, and the user is
    // asked to try again.
    if (!started)
        Tell(
            QStringLiteral("The synthesizer is still starting or changing its SoundFont: "
                           "try again in a moment."));
}

void PlayerChoices::AskAndRecord() {
    const auto file = dialogs_.recording(
        &p_.pl, QString::fromStdString(DefaultRecordingFile(QDateTime::currentDateTime())));
    if (file) StartRecording(file->toStdString());
}

// Starts recording what is played into `file`. False means that nothing was started and the user
// has been told why.
bool PlayerChoices::StartRecording(const std::filesystem::path& file, bool withInstrument) {
    // The recorder that is the output itself already records there.
    if (p_.midi.NameOf(p_.state.hMidiOut) == std::string(midi::kMidiFilePrefix) + file.string()) {
        Tell(QStringLiteral("\"%1\" is the MIDI output itself: it records already.")
                 .arg(QString::fromStdString(file.string())));
        return false;
    }
    // -1 stands for no instrument: not wanted, or no list to read it from.
    const int instrument = withInstrument && p_.pl.List1 ? p_.pl.List1->ListIndex() : -1;
    // Program numbers run from 0 to 127, so a list entry beyond that has no program change. The
    // recorder is given it separately because the instrument was sent to the output before the
    // recording began.
    const std::optional<uint32_t> first =
        instrument >= 0 && instrument <= 127
            ? std::optional(ProgramChangeMessage(static_cast<uint8_t>(instrument)))
            : std::nullopt;
    std::string problem;
    if (!p_.out.StartRecording(file, first, &problem)) {
        qCWarning(lcMidi, "cannot write the recording %s: %s", file.c_str(), problem.c_str());
        Tell(QStringLiteral("Unable to write \"%1\": nothing is recorded.")
                 .arg(QString::fromStdString(file.string())));
        return false;
    }
    qCInfo(lcMidi, "recording into %s", file.c_str());
    // Listeners hear of the new state before it is announced.
    if (onStateChanged) onStateChanged();
    Announce(
        QStringLiteral("Recording to %1").arg(QString::fromStdString(file.filename().string())));
    return true;
}

void PlayerChoices::StopRecording() {
    p_.out.StopRecording();
    if (onStateChanged) onStateChanged();
    Announce(QStringLiteral("Recording stopped"));
}

// Moves the player to another channel, counted from 1. A number out of range or the channel in use
// already does nothing. The order matters: everything that sounds is ended on the old channel,
// then the channel changes, then the instrument is sent on the new one.
void PlayerChoices::SelectChannel(int channel) {
    if (channel < 1 || channel > resources::kMidiChannels) return;
    if (channel == p_.state.Channel + 1) return;
    // Read before the steps below, which may let the pedal go; the announcement at the end needs
    // to know.
    const bool latched = p_.state.PedalLatched;
    // What sounds goes off on the channel it sounds on.
    if (onChannelChanging) onChannelChanging();
    StopHeldNotes();
    // Notes ringing on for their release time end now, as their note offs would otherwise go out
    // on the new channel and miss them.
    SendPendingReleases(p_.engine);
    // MIDI messages count channels from 0: channel 10 goes out as 9.
    p_.out.SetChannel(static_cast<uint8_t>(channel - 1));
    // In MIDI each channel has its own program, so the new one must be told the instrument.
    p_.sound.SendCurrentInstrument();
    if (onStateChanged) onStateChanged();
    Announce(QStringLiteral("MIDI channel %1").arg(channel) +
             (latched ? QStringLiteral(", sustain pedal released") : QString()));
}

// Opens the input and remembers it for Save. If it does not open, the earlier input is chosen
// again and the remembered name stays as it was.
bool PlayerChoices::SelectInput(const std::string& name) {
    const std::string old = p_.midiInput.Current();
    if (p_.midiInput.Select(name)) {
        // None is remembered as an empty name, the form StartInput tests for.
        storedInput_ = name == MidiInput::kNone ? std::string() : name;
        // Nothing is announced when nothing changed: the same input again, or None while none was
        // open.
        if (name != old && !(old.empty() && name == MidiInput::kNone))
            Announce(QStringLiteral("MIDI input: %1").arg(QString::fromStdString(name)));
        return true;
    }
    Tell(QStringLiteral("Unable to open the MIDI input \"%1\".").arg(QString::fromStdString(name)));
    if (!old.empty()) p_.midiInput.Select(old);
    return false;
}

// An input named for this run goes before the stored one and does not replace it: storedInput_ is
// untouched, so Save still writes the user's own choice. With neither name, no input is opened.
void PlayerChoices::StartInput(const std::string& thisRun) {
    const std::string& name = thisRun.empty() ? storedInput_ : thisRun;
    if (!name.empty()) p_.midiInput.Select(name);
}

void PlayerChoices::Restore() {
    const Variant channel = ReadRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Channel");
    // A value that is absent, unreadable or out of range leaves the channel as it was. The store
    // holds channels from 1, so 10 becomes 9 in the state.
    if (auto n = channel.ToInt16();
        n && !channel.IsEmpty() && n.value >= 1 && n.value <= resources::kMidiChannels)
        p_.state.Channel = static_cast<uint8_t>(n.value - 1);
    // The input is only remembered here; StartInput opens it.
    const Variant input = ReadRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, kInputValue);
    storedInput_ =
        input.IsEmpty() || input.GetText() == MidiInput::kNone ? std::string() : input.GetText();
    // The key options are set directly and not through the menu's methods, so none of them is
    // announced at the start.
    const KeyOptions keys = ReadKeyOptions(p_.reg);
    p_.keyboard.SetKeyMapping(keys.mapping);
    p_.keyLabels.SetShown(keys.labelsShown);
    p_.mouseKeys.SetVelocityFromPosition(keys.velocityFromMouse);
    if (onStateChanged) onStateChanged();
    // Put by for RestoreKeyMap, which has to be called after this.
    storedKeyMap_ = keys.map;
}

void PlayerChoices::RestoreKeyMap() {
    // Mode I and II are the window's own setting, restored with it.
    if (storedKeyMap_.empty() || storedKeyMap_ == kModeIMapId || storedKeyMap_ == kModeIIMapId)
        return;
    // If the map cannot be chosen, no message is shown; ChooseKeyMap is the one that tells the
    // user.
    p_.keyMaps.Choose(storedKeyMap_);
}

// Writes the options in the form Restore reads. The output and the SoundFont are not among them:
// they are stored when they are changed.
void PlayerChoices::Save() {
    // Stored as the user sees it, from 1: a state of 9 is written as 10, and Restore takes the one
    // off again.
    WriteRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, "Channel",
                   std::to_string(p_.state.Channel + 1));
    // The remembered choice is written, not the input open now, which may have been chosen for
    // this run alone.
    WriteRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, kInputValue,
                   storedInput_.empty() ? std::string(MidiInput::kNone) : storedInput_);
    WriteRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, KeyOptions::kMappingValue,
                   KeyMappingText(p_.keyboard.Mapping()));
    WriteRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, KeyOptions::kLabelsValue,
                   p_.keyLabels.Shown() ? "1" : "0");
    WriteRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, KeyOptions::kVelocityFromMouseValue,
                   p_.mouseKeys.VelocityFromPosition() ? "1" : "0");
    WriteRegString(p_.reg, HKEY_LOCAL_MACHINE, kOptionsKey, KeyOptions::kMapValue,
                   p_.keyMaps.InUse());
}

// Suggests a file in the music folder, or in the home folder if that one is unknown or does not
// exist. The name carries the given time to the second, with hyphens because a colon is not
// allowed in file names everywhere.
std::filesystem::path PlayerChoices::DefaultRecordingFile(const QDateTime& now) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const QString name =
        QStringLiteral("Vornic %1.mid").arg(now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
    return (QDir(folder).filePath(name)).toStdString();
}

// Used for changes that succeeded; what did not work goes through Tell instead.
void PlayerChoices::Announce(const QString& text) {
    forms::Announce(&p_.pl, text);
}

// Shows a message box with the stop icon, for requests that failed or cannot be met now.
void PlayerChoices::Tell(const QString& text) {
    p_.boxes.Show(text.toStdString(), "Vornic", MsgIcon::Stop);
}

}  // namespace vornic
