"""Every sound of the SoundFont: the Sounds window chooses a preset of another bank, the recording
holds its bank select before its program change, and the null sink of a PulseAudio of the test's
own hears the other sound (sound.py)."""

import os
import re
import subprocess
import time
import unittest

from atspi import AccessibilityBus
from harness import MIDIMAP_KEY, SETUP_KEY, SYNTH_KEY, World, wait_for

OPTIONS_KEY = r"HKLM\Software\Brennow Software\Vornic\Options"
from sound import RATE, SoundServer, note_hz, power, sounding_spans

SYNTH = "Vornic Synthesizer"
FLUID_R3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
MENU_BUTTON = (60, 10)  # Image10: 825, 60; 1920 x 270 twips
C3 = 48                 # the key a in mode I at the start's octave
APP = "vornic"
# Keys of the on-screen keyboard in pixels of the window: where the white keys hold their labels
# and names (their indicators: left 2280 + ..., top 2955, 165 x 405 twips), and a black key.
KEY_CENTRES = {0: (157, 210), 2: (176, 210), 11: (277, 210)}
NAME_INK = (0x3A, 0x4A, 0x78)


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


    def tooltip(self, bus, vornic, index):
        """The tooltip of on-screen key `index`, once the pointer rests on it, as screen readers
        read it."""
        x, y = KEY_CENTRES[index]
        vornic.world.xdotool("mousemove", "--window", str(vornic.window), str(x), str(y))
        tree = bus.wait_tree(APP, lambda t: any(o["role"] == "tool tip" for o in t),
                             "the tooltip of key %d" % index)
        return [o["name"] for o in tree if o["role"] == "tool tip"][0]

    def test_note_names_and_drum_names_on_the_keys(self):
        self.reg_add(OPTIONS_KEY, "NoteNames", "1")
        self.reg_add(OPTIONS_KEY, "Channel", "10")  # drums
        bus = AccessibilityBus(self)
        self.env = bus.env
        vornic = self.start()
        tree = bus.wait_tree(APP, lambda t: any(o["name"] == "Keyboard" for o in t),
                             "the main window in the tree")
        keys = [o["name"] for o in tree if ", key " in o["name"]]
        # Octave button 4: key 0 plays C3, note 48, and key 2 D3, note 50.
        self.assertIn("Hi-Mid Tom, C3, key A", keys)
        self.assertIn("High Tom, D3, key S", keys)
        self.assertEqual(self.tooltip(bus, vornic, 2), "High Tom (D3)")

        # The white keys write their notes under their labels, in their own ink.
        shot = os.path.join(self.tmp, "names.png")
        self.screenshot(shot, vornic.window)
        inked = self.ink(shot, KEY_CENTRES[0], NAME_INK)
        self.assertGreater(inked, 3, "the name of key 0 is written on it")
        self.assertEqual(vornic.stop(), 0)

    def test_the_german_names_b_flat_b_and_b_h(self):
        self.reg_add(OPTIONS_KEY, "NoteNames", "1")
        bus = AccessibilityBus(self)
        self.env = dict(bus.env)
        self.env["LC_ALL"] = "de_DE.UTF-8"
        vornic = self.start()
        bus.wait_tree(APP, lambda t: any(o["name"] == "Keyboard" for o in t),
                      "the main window in the tree")
        self.assertEqual(self.tooltip(bus, vornic, 11), "H3")
        self.assertEqual(vornic.stop(), 0)

    def ink(self, png, centre, colour, radius=6):
        """How many pixels near `centre`, in the lower half of a white key, are close to
        `colour` (the note names' ink)."""
        x, y = centre
        out = subprocess.run(
            ["convert", png, "-crop", "%dx%d+%d+%d" % (2 * radius, 2 * radius, x - radius, y),
             "txt:-"], capture_output=True, text=True, check=True).stdout
        count = 0
        for m in re.finditer(r"\((\d+),(\d+),(\d+)", out.split("\n", 1)[1]):
            r, g, b = (int(v) for v in m.groups())
            # Close to the ink, and as blue as it: the gray of a key label's edge is not.
            if abs(r - colour[0]) + abs(g - colour[1]) + abs(b - colour[2]) < 90 and b - r > 30:
                count += 1
        return count


if __name__ == "__main__":
    unittest.main()
