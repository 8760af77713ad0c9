#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SynthProbe.h"
#include "player/choices/ControllersChoice.h"
#include "player/choices/SoundsChoice.h"
#include "player/engine/MidiMessages.h"
#include "player/settings/RG.h"
#include "player/window/ControllersDialog.h"
#include "player/window/SoundsDialog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/MidiFileReader.h"

namespace vornic {
namespace {

using Words = std::vector<uint32_t>;

Words BankAndProgram(int bank, int program) {
    return {ControlChangeMessage(0, static_cast<uint8_t>(bank >> 7)),
            ControlChangeMessage(32, static_cast<uint8_t>(bank & 0x7F)),
            ProgramChangeMessage(static_cast<uint8_t>(program))};
}

// An output without sounds of its own (the memory device stands for ALSA, JACK MIDI and the
// recorder): the bank number sets the bank the instrument list's programs come from, and it goes
// out before every program change until bank 0 has gone out again.
TEST(SoundsChoice, TheBankNumberGoesBeforeEveryProgramChangeOfAnotherBank) {
    test::MemoryPlayer p;
    SoundsChoice& sounds = p.parts.soundsChoice;
    sounds.Open();
    SoundsDialog* dialog = sounds.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Shown().size(), 128);
    EXPECT_EQ(dialog->Shown().front(), "0:000 Instrument 0");
    EXPECT_EQ(dialog->Checked(), "0:000 Instrument 0");

    const struct {
        const char* what;
        std::function<void()> act;
        Words sent;
        const char* display;
    } steps[] = {
        {"bank 8 set: the instrument goes out again from it", [&] { dialog->onBank(8); },
         BankAndProgram(8, 0), "8:000 - Instrument 0"},
        {"the next instrument", [&] { p.sound.NextInstrument(); }, BankAndProgram(8, 1),
         "8:001 - Instrument 1"},
        {"a click on the instrument list",
         [&] {
             p.pl.List1->SetListIndex(5);
             p.sound.ApplyInstrument();
         },
         BankAndProgram(8, 5), "8:005 - Instrument 5"},
        {"bank 16383, both halves", [&] { dialog->onBank(16383); }, BankAndProgram(16383, 5),
         "16383:005 - Instrument 5"},
        {"back to bank 0: said once", [&] { dialog->onBank(0); }, BankAndProgram(0, 5),
         "005 - Instrument 5"},
        {"bank 0 after that: the program change alone", [&] { p.sound.NextInstrument(); },
         Words{ProgramChangeMessage(6)}, "006 - Instrument 6"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        p.device->messages.clear();
        step.act();
        EXPECT_EQ(p.device->messages, step.sent);
        EXPECT_EQ(p.pl.Label1->Caption(), step.display);
    }
    EXPECT_EQ(dialog->Checked(), "0:006 Instrument 6");
}

// A sound chosen from the list always sends its bank, so the device is sure to play it, and a
// recording started later begins with it.
TEST(SoundsChoice, AChosenSoundSendsItsBankAndARecordingBeginsWithIt) {
    test::MemoryPlayer p;
    p.parts.soundsChoice.Open();
    SoundsDialog* dialog = p.parts.soundsChoice.Dialog();
    dialog->onChosen(0, 40);
    EXPECT_EQ(p.TakeSent(), BankAndProgram(0, 40));
    EXPECT_EQ(p.pl.List1->ListIndex(), 40);
    dialog->onBank(8);
    dialog->onChosen(8, 4);
    EXPECT_EQ(p.TakeSent(), (Words{ControlChangeMessage(0, 0), ControlChangeMessage(32, 8),
                                   ProgramChangeMessage(40), ControlChangeMessage(0, 0),
                                   ControlChangeMessage(32, 8), ProgramChangeMessage(4)}));
    EXPECT_EQ(p.pl.Label1->Caption(), "8:004 - Instrument 4");
    EXPECT_EQ(dialog->Checked(), "8:004 Instrument 4");

    const std::filesystem::path take = p.dir / "take.mid";
    ASSERT_TRUE(p.parts.recordingChoice.StartRecording(take));
    p.keyboard.Picture1_KeyDown('A');
    p.parts.recordingChoice.StopRecording();
    Words recorded = BankAndProgram(8, 4);
    recorded.push_back(NoteOnMessage(48, 100));
    EXPECT_EQ(test::ReadRecording(take).Words(), recorded);
}

// Waits for the synthesizer's results, which arrive through the window's event loop.
void WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// The built-in synthesizer lists its SoundFont's presets, read on its own threads, grouped by
// bank; the search keeps what matches; channel 10 lists the drum kits alone. A sound its
// SoundFont lacks plays bank 0's program and is named for what plays, with one line.
TEST(SoundsChoice, TheSynthesizerListsItsPresetsAndNamesWhatPlays) {
    const std::filesystem::path font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << font << " is missing: install the timgm6mb-soundfont package";
    test::App();
    test::TempDir dir{"vornic-sounds"};
    registry::Registry store(dir / "registry.db");
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "SoundFont", font.string());
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "none");
    test::RecordingBoxes boxes;
    PlayerParts::Options o = test::MemoryOptions(store, {}, dir.path(), boxes, [](int) {});
    o.midi.builtInSynth = true;
    PlayerParts parts(std::move(o));
    ASSERT_TRUE(parts.port.OpenMidiOut());
    for (int i = 0; i < 128; ++i) parts.pl.List1->AddItem(QString::asprintf("%03d - GM %d", i, i));
    parts.pl.List1->SetListIndex(0);
    parts.pl.Label1->SetCaption(parts.pl.List1->Text());
    midi::FluidSynthOut* synth = parts.midi.SynthOf(parts.state.hMidiOut);
    ASSERT_NE(synth, nullptr);

    SoundsChoice& sounds = parts.soundsChoice;
    sounds.Open();
    SoundsDialog* dialog = sounds.Dialog();
    WaitFor([&] { return !dialog->Shown().isEmpty(); });
    const midi::Presets presets = synth->SoundFontPresets();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(dialog->Shown().size(), static_cast<qsizetype>(presets->size()));
    EXPECT_EQ(dialog->Checked(), "0:000 " + QString::fromStdString(presets->front().name));

    const struct {
        const char* search;
        std::function<bool(const midi::SoundFontPreset&)> keeps;
    } searches[] = {
        {"piano",
         [](const midi::SoundFontPreset& p) {
             return QString::fromStdString(p.name).contains("piano", Qt::CaseInsensitive);
         }},
        {"128:25", [](const midi::SoundFontPreset& p) { return p.bank == 128 && p.program == 25; }},
        {"Bank 128", [](const midi::SoundFontPreset& p) { return p.bank == 128; }},
        {"no such sound", [](const midi::SoundFontPreset&) { return false; }},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.search);
        dialog->Filter(s.search);
        QStringList kept;
        for (const midi::SoundFontPreset& p : *presets)
            if (s.keeps(p))
                kept << SoundsDialog::RowText({p.bank, p.program, QString::fromStdString(p.name)});
        EXPECT_EQ(dialog->Shown(), kept);
    }
    dialog->Filter({});

    // A drum kit on a melodic channel, named by the SoundFont.
    const midi::SoundFontPreset* kit = midi::FindPreset(*presets, 128, 0);
    ASSERT_NE(kit, nullptr);
    dialog->onChosen(128, 0);
    EXPECT_EQ(parts.pl.Label1->Caption(), "128:000 - " + QString::fromStdString(kit->name));
    EXPECT_EQ(midi::SynthProbe(*synth).ChannelPreset(0)->name, kit->name);
    // A drum kit names the drums of its keys.
    parts.noteNames.SetShown(true);
    EXPECT_EQ(parts.noteNames.DrumOfKey(0), "Bass Drum 1");

    // A bank this SoundFont does not have.
    {
        test::LogCapture log;
        parts.sound.ChooseSound({8, 4});
        EXPECT_EQ(midi::SynthProbe(*synth).ChannelPreset(0)->bank, 0);
        EXPECT_EQ(log.Warnings("vornic.synth", "no preset 4 in bank 8"), 1);
        EXPECT_EQ(parts.pl.Label1->Caption(),
                  "004 - " + QString::fromStdString(midi::FindPreset(*presets, 0, 4)->name));
        EXPECT_EQ(dialog->Checked(),
                  "0:004 " + QString::fromStdString(midi::FindPreset(*presets, 0, 4)->name));
    }

    // Channel 10 plays drum kits: the list holds them alone, and a kit goes out from bank 0.
    parts.channelChoice.SelectChannel(10);
    for (const QString& row : dialog->Shown())
        EXPECT_TRUE(row.startsWith("128:")) << row.toStdString();
    dialog->onChosen(128, 0);
    EXPECT_EQ(parts.state.Bank, 0);
    EXPECT_EQ(midi::SynthProbe(*synth).ChannelPreset(9)->name, kit->name);
}

// The knobs of the Controllers window: one moved goes out at once; once set it goes out again
// after each program change, and is kept by its name.
TEST(ControllersChoice, AKnobGoesOutAtOnceAndAgainAfterEachProgramChange) {
    test::MemoryPlayer p;
    ControllersChoice& knobs = p.parts.controllersChoice;
    knobs.Open();
    ControllersDialog* dialog = knobs.Dialog();
    ASSERT_NE(dialog, nullptr);
    // Never set, each stands where the devices start it, and nothing went out.
    EXPECT_EQ(dialog->Value(0), 100);
    EXPECT_EQ(dialog->Value(1), 64);
    EXPECT_TRUE(p.TakeSent().empty());

    dialog->Move(3, 100);  // reverb
    dialog->Move(1, 20);   // pan
    EXPECT_EQ(p.TakeSent(), (Words{ControlChangeMessage(91, 100), ControlChangeMessage(10, 20)}));
    p.sound.NextInstrument();
    EXPECT_EQ(p.TakeSent(), (Words{ProgramChangeMessage(1), ControlChangeMessage(10, 20),
                                   ControlChangeMessage(91, 100)}));
    knobs.Save();
    EXPECT_EQ(ReadRegString(p.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Reverb").GetText(),
              "100");
    EXPECT_TRUE(
        ReadRegString(p.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Volume").IsEmpty());

    // The next run: kept, they follow its first program change.
    test::MemoryPlayer next;
    WriteRegString(next.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Volume", "90");
    next.parts.controllersChoice.Restore();
    next.sound.ApplyInstrument();
    EXPECT_EQ(next.TakeSent(), (Words{ProgramChangeMessage(0), ControlChangeMessage(7, 90)}));
}

}  // namespace
}  // namespace vornic
