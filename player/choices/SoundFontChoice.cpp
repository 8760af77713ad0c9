#include "player/choices/SoundFontChoice.h"

#include "platform/forms/Accessible.h"
#include "platform/forms/FileDialog.h"
#include "platform/forms/Menu.h"
#include "platform/logging/Log.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "player/handlers/SoundControls.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"

namespace vornic {

SoundFontChoice::SoundFontChoice(Parts parts, AskFile ask) : p_(parts), ask_(std::move(ask)) {
    if (!ask_)
        ask_ = [](QWidget* owner, const QString& start) {
            return forms::AskFileToOpen(owner, QStringLiteral("SoundFont"), start,
                                        QStringLiteral("SoundFonts (*.sf2 *.sf3)"));
        };
}

void SoundFontChoice::Connect(Mnu& mnu) {
    connect(mnu.soundFontItem, &forms::MenuItem::Click, this, [this] { AskAndChangeSoundFont(); });
}

void SoundFontChoice::AskAndChangeSoundFont() {
    // The dialog opens on the SoundFont in use, selected in its folder.
    std::filesystem::path now;
    if (const midi::FluidSynthOut* synth = p_.midi.SynthOf(p_.state.hMidiOut))
        now = synth->SoundFont();
    else if (auto stored = p_.kept.SoundFont())
        now = *stored;
    const QString start = now.empty() ? QStringLiteral("/usr/share/sounds/sf2")
                                      : QString::fromStdString(now.string());
    if (const auto file = ask_(&p_.pl, start)) ChangeSoundFont(file->toStdString());
}

void SoundFontChoice::ChangeSoundFont(const std::filesystem::path& file) {
    auto keep = [this, file] { p_.kept.KeepSoundFont(file); };
    // `why` is a sentence: "the SoundFont FILE did not load: it is not a SoundFont".
    auto refuse = [this](const std::string& why) {
        qCWarning(lcSynth, "%s", why.c_str());
        QString text = QString::fromStdString(why);
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        TellUser(p_.boxes, text + QStringLiteral(".\nThe SoundFont in use stays."));
    };
    // What its first bytes tell is told at once; what only loading tells, when it has loaded.
    if (const std::string problem = midi::SoundFontProblem(file); !problem.empty())
        return refuse("the SoundFont " + file.string() + " did not load: " + problem);
    const QString name = QString::fromStdString(file.filename().string());
    midi::FluidSynthOut* synth = p_.midi.SynthOf(p_.state.hMidiOut);
    if (!synth) {
        keep();
        forms::Announce(&p_.pl, QStringLiteral("SoundFont for the synthesizer: %1").arg(name));
        return;
    }
    const midi::HMIDIOUT handle = p_.state.hMidiOut;
    const bool started = synth->ChangeSoundFont(
        file, [this, handle, keep, refuse, name](bool ok, const std::string& problem) {
            if (!ok) return refuse(problem);
            keep();
            forms::Announce(&p_.pl, QStringLiteral("SoundFont: %1").arg(name));
            // The new font's own sound of the instrument, on the output that asked for it.
            if (p_.state.hMidiOut == handle) p_.sound.SendCurrentInstrument();
            if (onChanged) onChanged();
        });
    if (!started)
        TellUser(p_.boxes,
                 QStringLiteral("The synthesizer is still starting or changing its SoundFont: "
                                "try again in a moment."));
}

}  // namespace vornic
