"""Strum, arpeggiator, key and scale on a real X server, into the MIDI file recorder: a strum's
spread and order, an arpeggio's notes and times at 120 BPM against the grid, the latch, the tap
tempo, the scale lock over every key of mode II, and the diatonic triads on the white keys."""

import time

from harness import SETUP_KEY, World, unbalanced, wait_for

OPTIONS_KEY = r"HKLM\Software\Brennow Software\Vornic\Options"

# The physical keys of the two modes in key order, as X keycodes (PC scan code + 8).
MODE_I_KEYCODES = [38, 25, 39, 26, 40, 41, 28, 42, 29, 43, 30, 44, 45, 32, 46, 33]
MODE_II_KEYCODES = [52, 39, 53, 40, 54, 55, 42, 56, 43, 57, 44, 58,
                    24, 11, 25, 12, 26, 27, 14, 28, 15, 29, 16, 30, 31, 18, 32, 19, 33]
WHITE = [0, 2, 4, 5, 7, 9, 11, 12]
MAJOR, DIATONIC_TRIAD = "1", "11"
GRID_MS = 2  # how far a step may lie from its place on the grid in the recording


def ons(events):
    return [e for e in events if e.msg.type == "note_on" and e.msg.velocity > 0]


def offs(events):
    return [e for e in events if e.msg.type == "note_off" or
            (e.msg.type == "note_on" and e.msg.velocity == 0)]


class Timed(World):

    def options(self, **values):
        for name, text in values.items():
            self.reg_add(OPTIONS_KEY, name, text)

    def recorded(self, condition, what, timeout=10):
        wait_for(lambda: condition(self.events()), timeout, what=what)
        return self.events()

    def assertOnGrid(self, times, step, what):
        """Each time lies within GRID_MS of the grid of `step` ms laid from the first."""
        for i, t in enumerate(times):
            self.assertLessEqual(abs(t - times[0] - i * step), GRID_MS,
                                 "%s: step %d at %d ms, not %g: %s"
                                 % (what, i, t - times[0], i * step, times))


class Strum(Timed):

    def strikes(self, style, count):
        self.options(Strum=style, StrumSpread="60")
        self.reg_add(SETUP_KEY, "Chord", MAJOR)
        self.reg_add(SETUP_KEY, "Sus", "0")
        self.start()
        for n in range(count):
            self.keydown("a")
            self.recorded(lambda ev: len(ons(ev)) >= 4 * (n + 1), "strike %d" % (n + 1))
            self.keyup("a")
            self.recorded(lambda ev: len(offs(ev)) >= 4 * (n + 1), "its release")
        events = self.events()
        self.assertEqual(unbalanced(events), [])
        return [ons(events)[4 * n:4 * n + 4] for n in range(count)]

    def assertStrums(self, style, order):
        for strike, want in zip(self.strikes(style, len(order)), order):
            self.assertEqual([e.msg.note for e in strike], want)
            # 60 ms from the first to the last: 20 ms apart.
            self.assertOnGrid([e.ms for e in strike], 20, style)

    def test_up_strums_the_lowest_first(self):
        self.assertStrums("up", [[48, 52, 55, 60]])

    def test_down_strums_the_highest_first(self):
        self.assertStrums("down", [[60, 55, 52, 48]])

    def test_alternating_strums_down_then_up(self):
        self.assertStrums("alternating", [[60, 55, 52, 48], [48, 52, 55, 60], [60, 55, 52, 48]])


class Arpeggiator(Timed):

    def test_an_arpeggio_at_120_bpm_lies_on_its_grid(self):
        self.options(Arpeggiator="1", Tempo="120", ArpRate="1/16", ArpGate="50")
        self.reg_add(SETUP_KEY, "Chord", MAJOR)
        self.reg_add(SETUP_KEY, "Sus", "0")
        self.start()
        self.keydown("a")
        events = self.recorded(lambda ev: len(ons(ev)) >= 9, "nine steps")
        self.keyup("a")
        steps = ons(events)[:9]
        self.assertEqual([e.msg.note for e in steps], [48, 52, 55, 60] * 2 + [48])
        self.assertOnGrid([e.ms for e in steps], 125, "1/16 at 120 BPM")
        # Each note ends half a step after it began.
        events = self.recorded(lambda ev: not unbalanced(ev), "the last note's end", 5)
        for on in steps:
            end = next(e for e in offs(events) if e.ms >= on.ms and e.msg.note == on.msg.note)
            self.assertLessEqual(abs(end.ms - on.ms - 62.5), GRID_MS + 0.5)

    def test_the_latch_plays_on_until_a_new_set_replaces_it(self):
        self.options(Arpeggiator="1", ArpLatch="1", Tempo="120", ArpRate="1/8")
        self.reg_add(SETUP_KEY, "Chord", MAJOR)
        self.start()
        self.key("a")
        after = len(ons(self.recorded(lambda ev: ons(ev), "the first step")))
        self.recorded(lambda ev: len(ons(ev)) >= after + 4, "steps after the key went up")
        self.key("d")  # E major: 52 56 59 64
        first = len(ons(self.events()))
        events = self.recorded(lambda ev: len(ons(ev)) >= first + 5, "the new set")
        # Once a step of the new set sounded, only its notes follow.
        new = [e.msg.note for e in ons(events)]
        start = new.index(56, first - 1)
        self.assertTrue(set(new[start:]) <= {52, 56, 59, 64}, new)
        self.key("BackSpace")  # the latch let go: the pattern ends
        events = self.recorded(lambda ev: not unbalanced(ev), "the last note's end", 5)
        time.sleep(0.6)
        self.assertEqual(len(ons(self.events())), len(ons(events)), "nothing after the latch")

    def test_four_taps_set_the_tempo(self):
        self.options(Arpeggiator="1", ArpLatch="1", Tempo="60", ArpRate="1/4")
        self.reg_add(SETUP_KEY, "Chord", MAJOR)
        vornic = self.start()
        self.key("a")
        self.key("Return", "Return", "Return", "Return", delay_ms=400)
        count = len(ons(self.events()))
        events = self.recorded(lambda ev: len(ons(ev)) >= count + 6, "steps at the tapped tempo")
        self.assertEqual(vornic.stop(), 0)
        tempo = int(self.reg_values(OPTIONS_KEY)["Tempo"])
        self.assertLessEqual(abs(tempo - 150), 5, "four taps 400 ms apart")
        self.assertOnGrid([e.ms for e in ons(events)[-5:]], 60000 / tempo, "the tapped tempo")


class Scale(Timed):

    def played(self, keys, per_key):
        """Taps each key and returns the notes each one's note ons brought."""
        got = []
        for key in keys:
            before = len(ons(self.events()))
            self.key(str(key))
            events = self.recorded(lambda ev: len(ons(ev)) >= before + per_key, "key %s" % key)
            got.append([e.msg.note for e in ons(events)[before:]])
        return got

    def test_every_key_of_mode_ii_plays_a_note_of_d_dorian(self):
        self.options(Key="D", Scale="dorian")
        self.reg_add(SETUP_KEY, "ModeL", "1")
        self.reg_add(SETUP_KEY, "Sus", "0")
        self.start()
        dorian = {2, 4, 5, 7, 9, 11, 0}
        for index, notes in enumerate(self.played(MODE_II_KEYCODES, 1)):
            note = 48 + index
            # The key's own note, or the scale's note nearest below it.
            want = note if note % 12 in dorian else note - 1
            self.assertEqual(notes, [want], "key %d" % index)
        self.assertEqual(unbalanced(self.recorded(lambda ev: not unbalanced(ev), "the ends")), [])

    def test_the_white_keys_play_the_diatonic_triads_of_c_major(self):
        self.options(Key="C", Scale="major")
        self.reg_add(SETUP_KEY, "Chord", DIATONIC_TRIAD)
        self.reg_add(SETUP_KEY, "Sus", "0")
        self.start()
        got = self.played([MODE_I_KEYCODES[i] for i in WHITE], 3)
        self.assertEqual(got, [[48, 52, 55], [50, 53, 57], [52, 55, 59], [53, 57, 60],
                               [55, 59, 62], [57, 60, 64], [59, 62, 65], [60, 64, 67]])
