"""Every sound of the SoundFont: the Sounds window chooses a preset of another bank, the recording
holds its bank select before its program change, and the null sink of a PulseAudio of the test's
own hears the other sound (sound.py)."""

import os
import time
import unittest

from harness import MIDIMAP_KEY, SETUP_KEY, SYNTH_KEY, World, wait_for

OPTIONS_KEY = r"HKLM\Software\Brennow Software\Vornic\Options"
from sound import RATE, SoundServer, note_hz, power, sounding_spans

SYNTH = "Vornic Synthesizer"
FLUID_R3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
MENU_BUTTON = (60, 10)  # Image10: 825, 60; 1920 x 270 twips
C3 = 48                 # the key a in mode I at the start's octave


def harmonic_share(x, note):
    """How strong the third harmonic is beside the fundamental: large for a square wave, next to
    nothing for a sine."""
    f = note_hz(note)
    return power(x, 3 * f) / max(power(x, f), 1e-12)


class Sounds(World):

    def open_sounds(self, vornic):
        shown = len(vornic.visible_windows())
        vornic.click(*MENU_BUTTON)
        wait_for(lambda: len(vornic.visible_windows()) > shown, 10, what="the popup menu")
        self.key("u")  # So&unds...
        window = wait_for(lambda: [w for w in vornic.visible_windows()
                                   if self.window_name(w).startswith("Sounds of ")],
                          10, what="the Sounds window")[0]
        self.xdotool("windowfocus", "--sync", str(window))
        return window

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window), check=False).stdout.strip()

    def play(self, key, hold):
        self.keydown(key)
        time.sleep(hold)
        self.keyup(key)

    @unittest.skipUnless(os.path.exists(FLUID_R3), "fluid-soundfont-gm is not installed")
    def test_a_preset_of_bank_8_is_recorded_with_its_bank_and_sounds_otherwise(self):
        self.reg_add(MIDIMAP_KEY, "CurrentInstrument", SYNTH)
        self.reg_add(SYNTH_KEY, "SoundFont", FLUID_R3)
        self.reg_add(SETUP_KEY, "Instr", "80")  # Lead 1 (square); bank 8 has a sine wave there
        self.reg_add(SETUP_KEY, "Sus", "0")
        server = SoundServer(self, self.env, self.tmp).start()
        recorder = server.record(os.path.join(self.tmp, "sink.raw"))
        vornic = self.start(args=["--record", self.recording])
        wait_for(server.sink_inputs, 20, what="the synthesizer's stream")
        self.play("a", 0.5)
        time.sleep(0.8)

        window = self.open_sounds(vornic)
        self.xdotool("type", "--delay", "40", "Sine")
        self.key("Return")  # the first sound found
        wait_for(lambda: any(e.msg.type == "program_change" for e in self.events()[1:]), 10,
                 what="the program change of the sound chosen")
        self.key("Escape")
        wait_for(lambda: window not in vornic.visible_windows(), 10,
                 what="the Sounds window to close")
        vornic.focus()
        time.sleep(0.5)  # the new preset's samples load before its first note
        self.play("a", 0.5)
        time.sleep(0.8)
        self.assertEqual(vornic.stop(), 0)
        recorder.stop()

        sent = [e.msg for e in self.events()
                if e.msg.type in ("program_change", "control_change", "note_on")]
        chosen = [(m.type, getattr(m, "control", None), getattr(m, "value", None),
                   getattr(m, "program", None)) for m in sent[2:5]]
        self.assertEqual((sent[0].type, sent[0].program), ("program_change", 80), sent)
        self.assertEqual(chosen, [("control_change", 0, 0, None), ("control_change", 32, 8, None),
                                  ("program_change", None, None, 80)], sent)
        self.assertNotIn("no preset", vornic.log())

        left = recorder.left()
        spans = sounding_spans(left)
        self.assertEqual(len(spans), 2, "two notes, each heard once: %s" % (spans,))
        square, sine = ([left[int(s * RATE):int(min(e, s + 0.4) * RATE)] for s, e in spans])
        self.assertGreater(harmonic_share(square, C3), 0.02)
        self.assertLess(harmonic_share(sine, C3), harmonic_share(square, C3) / 20)


    def test_a_cc_key_sets_its_controller_while_held_and_resets_it(self):
        own = os.path.join(self.config, "vornic", "keymaps")
        os.makedirs(own)
        with open(os.path.join(own, "reverb.keymap"), "w") as f:
            f.write("name  Reverb key\nAE01  cc 91 100   # 1: reverb while held\nAC01  key 0\n")
        self.reg_add(OPTIONS_KEY, "KeyMap", "reverb")
        self.reg_add(SETUP_KEY, "Sus", "0")
        vornic = self.start()
        wait_for(self.events, 10, what="the program change")
        self.keydown("1")
        wait_for(lambda: [e for e in self.events() if e.msg.type == "control_change"], 10,
                 what="the controller")
        self.play("a", 0.1)
        self.keyup("1")
        wait_for(lambda: len([e for e in self.events() if e.msg.type == "control_change"]) >= 2,
                 10, what="the controller back to 0")
        self.assertEqual(vornic.stop(), 0)
        sent = [(m.type, getattr(m, "control", None), getattr(m, "value", None),
                 getattr(m, "note", None)) for m in (e.msg for e in self.events())
                if m.type in ("control_change", "note_on", "note_off")]
        self.assertEqual(sent[:4], [("control_change", 91, 100, None), ("note_on", None, None, 48),
                                    ("note_off", None, None, 48), ("control_change", 91, 0, None)])
        self.assertNotIn("vornic.keymaps", vornic.log())


if __name__ == "__main__":
    unittest.main()
