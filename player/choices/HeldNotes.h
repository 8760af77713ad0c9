#pragma once
// Every note a source holds, let go of at once: the keyboard's keys, the mouse's key and the MIDI
// input's notes, each as its own release would, before the output or the channel changes.

namespace vornic {

class Keyboard;
class MidiInput;
class MouseKeys;

class HeldNotes {
  public:
    HeldNotes(Keyboard& keyboard, MouseKeys& mouseKeys, MidiInput& midiInput)
        : keyboard_(keyboard), mouseKeys_(mouseKeys), midiInput_(midiInput) {}
    void Stop();

  private:
    Keyboard& keyboard_;
    MouseKeys& mouseKeys_;
    MidiInput& midiInput_;
};

}  // namespace vornic
