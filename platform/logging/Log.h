#pragma once
// One logging category per area of the program. Every failure the program survives leaves one
// line on standard error through the category of its area. Warnings and worse are on by
// default; information and debug lines are off unless QT_LOGGING_RULES turns them on, for
// instance QT_LOGGING_RULES="vornic.*.info=true" or "vornic.midi.debug=true".

#include <QLoggingCategory>
#include <QStringList>

namespace vornic {

Q_DECLARE_LOGGING_CATEGORY(lcMidi)      // "vornic.midi": the MIDI service, its devices, ALSA
Q_DECLARE_LOGGING_CATEGORY(lcSynth)     // "vornic.synth": the built-in synthesizer, FluidSynth
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // "vornic.settings": the registry store
Q_DECLARE_LOGGING_CATEGORY(lcSkin)      // "vornic.skin": skin pictures and the window's outline
Q_DECLARE_LOGGING_CATEGORY(lcHosting)   // "vornic.hosting": control libraries and their classes
Q_DECLARE_LOGGING_CATEGORY(lcKeyboard)  // "vornic.keyboard": the window system's keymap
Q_DECLARE_LOGGING_CATEGORY(lcKeyMaps)   // "vornic.keymaps": the key map files

// The program's lines start with their category ("vornic.midi: ..."), unless the user set a
// pattern of their own in QT_MESSAGE_PATTERN.
void UseLogLinePattern();

// From the call on, the last warnings (and worse) of the program's categories are kept as well
// as printed, from whichever thread they come: a message box that ends the start tells them
// behind Show Details, since a program started from the desktop's menu has no terminal to
// read them on. Calling it again changes nothing.
void KeepRecentProblems();
// The kept lines of the categories named ("vornic.midi", "vornic.synth"), oldest first, each as
// "category: message"; empty unless KeepRecentProblems() was called.
QStringList RecentProblems(const QStringList& categories);

}  // namespace vornic
