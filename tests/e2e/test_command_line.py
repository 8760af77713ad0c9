"""The command lines of vornic, vornic-reg and vornic-regsvr as a user types them: help and
version answer on standard output without any display, a wrong command line is refused with
status 2, the manual pages render cleanly and document the options that --help lists, and the
window toolkit's own options still reach it."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import (MIDIMAP_KEY, World, bin_dir, project_version, read_recording,
                     wait_for)

PROGRAMS = ("vornic", "vornic-reg", "vornic-regsvr")


class WithoutDisplay(unittest.TestCase):

    def setUp(self):
        self.bin = bin_dir()
        self.tmp = tempfile.mkdtemp(prefix="vornic-cli-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        ASAN_OPTIONS="detect_leaks=0", LC_ALL="C.UTF-8")
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(var, None)
        self.store = os.path.join(self.tmp, "config", "vornic", "registry.db")

    def run_program(self, name, *args):
        return subprocess.run([os.path.join(self.bin, name), *args], env=self.env,
                              capture_output=True, text=True, timeout=60, cwd=self.tmp)

    def test_help_answers_on_standard_output_and_names_the_settings_file(self):
        cases = [
            ("vornic", ["--help"]), ("vornic", ["-h"]), ("vornic", ["-platform", "xcb", "--help"]),
            ("vornic-reg", ["/?"]), ("vornic-reg", ["--help"]), ("vornic-reg", ["add", "/?"]),
            ("vornic-regsvr", ["/?"]), ("vornic-regsvr", ["-h"]), ("vornic-regsvr", ["--help"]),
        ]
        for name, args in cases:
            with self.subTest(program=name, args=args):
                done = self.run_program(name, *args)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertRegex(done.stdout, r"^Usage:")
                self.assertIn(self.store, done.stdout)
                self.assertIn("man %s" % name, done.stdout)
                self.assertEqual(done.stderr, "")
        self.assertFalse(os.path.exists(self.store), "asking for help wrote the store")

    def test_version_is_the_name_and_the_version(self):
        self.assertRegex(project_version(), r"^\d+\.\d+")
        for name in PROGRAMS:
            with self.subTest(program=name):
                done = self.run_program(name, "--version")
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, "%s %s\n" % (name, project_version()), ""))

    def test_a_wrong_command_line_is_refused_with_status_2(self):
        cases = [
            ("vornic", ["--no-such-option"], "unknown option '--no-such-option'"),
            ("vornic", ["tune.mid"], "unexpected argument 'tune.mid'"),
            ("vornic", ["--record"], "option '--record' needs a value: FILE.mid"),
            ("vornic", ["--output", ""], "option '--output' needs a value: NAME"),
            ("vornic", ["-platform"], "option '-platform' needs a value"),
            ("vornic-reg", ["frob", "HKCU\\K"], "unknown operation frob"),
            ("vornic-regsvr", ["--no-such-option"], "usage: vornic-regsvr"),
            ("vornic-regsvr", [], "usage: vornic-regsvr"),
        ]
        for name, args, why in cases:
            with self.subTest(program=name, args=args):
                done = self.run_program(name, *args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertIn(why, done.stderr)
                if name == "vornic":
                    self.assertEqual(done.stderr, "vornic: %s (see vornic --help)\n" % why)

    def test_without_a_display_one_line_says_so_and_the_status_is_1(self):
        both = "vornic: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n"
        cases = [
            ({}, [], both),
            ({"XDG_RUNTIME_DIR": self.tmp}, [], both),  # no Wayland socket there either
            ({"QT_QPA_PLATFORM": "xcb"}, [],
             "vornic: no display found: DISPLAY is not set (the platform asked for is xcb)\n"),
            ({"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": self.tmp}, [],
             "vornic: no display found: WAYLAND_DISPLAY is not set (the platform asked for is "
             "wayland)\n"),
            ({}, ["-platform", "xcb"],
             "vornic: no display found: DISPLAY is not set (the platform asked for is xcb)\n"),
        ]
        for env, args, line in cases:
            with self.subTest(env=env, args=args):
                saved = self.env
                self.env = dict(saved, **env)
                try:
                    done = self.run_program("vornic", *args)
                finally:
                    self.env = saved
                self.assertEqual((done.returncode, done.stdout, done.stderr), (1, "", line))
        self.assertFalse(os.path.exists(self.store), "a start without a display wrote the store")

    def test_a_platform_that_needs_no_display_still_starts(self):
        recording = os.path.join(self.tmp, "out.mid")
        done = self.run_program("vornic-reg", "add", MIDIMAP_KEY, "/v", "CurrentInstrument",
                                "/t", "REG_SZ", "/d", "MIDI File: " + recording, "/f")
        self.assertEqual(done.returncode, 0, done.stderr)
        env = dict(self.env, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.tmp)
        log = os.path.join(self.tmp, "vornic.log")
        with open(log, "wb") as out:
            vornic = subprocess.Popen([os.path.join(self.bin, "vornic")], env=env, cwd=self.tmp,
                                      stdout=out, stderr=out)
        try:
            # The instrument's program change is sent once the window has been shown.
            def started():
                if vornic.poll() is not None:
                    return True
                try:
                    return read_recording(recording)
                except (OSError, EOFError, KeyError, ValueError):
                    return False
            wait_for(started, 30, what="the first message in the recording")
            self.assertIsNone(vornic.poll(), open(log).read())
            vornic.terminate()
            self.assertEqual(vornic.wait(20), 0, open(log).read())
        finally:
            if vornic.poll() is None:
                vornic.kill()
                vornic.wait()

    # The manual pages as the build makes them, next to its bin folder.
    def manual_page(self, name):
        path = os.path.join(self.bin, "..", "man", name + ".1.gz")
        self.assertTrue(os.path.isfile(path), "%s is not built" % path)
        return os.path.abspath(path)

    def render(self, path, *extra, width=80):
        env = dict(self.env, MANWIDTH=str(width), MANROFFSEQ="")
        return subprocess.run(["man", *extra, "-E", "UTF-8", "-l", path], env=env,
                              capture_output=True, text=True, timeout=60)

    def test_manual_pages_render_without_a_warning(self):
        for name in PROGRAMS:
            page = self.manual_page(name)
            # A narrow terminal, the usual one, the width lintian renders at, a wide one: a
            # line that cannot be filled shows at some widths only.
            for width in (60, 80, 120, 200):
                with self.subTest(page=name, width=width):
                    # groff -ww: every warning groff has; man passes it on with --warnings=w.
                    checked = self.render(page, "--warnings=w", "-Tutf8", "-Z", width=width)
                    self.assertEqual((checked.returncode, checked.stderr), (0, ""))
            with self.subTest(page=name):
                text = self.render(page).stdout
                self.assertRegex(text, r"NAME\n +%s +- " % re.escape(name))
                self.assertIn("Vornic %s" % project_version(), text)
                self.assertNotIn("@", text, "a placeholder was left unfilled")

    def test_the_manual_page_documents_exactly_the_options_that_help_lists(self):
        help_text = self.run_program("vornic", "--help").stdout
        options_part = help_text.split("Options:\n", 1)[1].split("\n\n", 1)[0]
        # "  -h, --help" and "      --record FILE.mid"; continued lines start with no dash.
        in_help = {option for pair in re.findall(r"^ {2,6}(?:(-\w), )?(--[a-z][\w-]*)",
                                                 options_part, re.M)
                   for option in pair if option}
        self.assertTrue({"--record", "--output", "--help", "-h", "--version"} <= in_help,
                        in_help)

        with gzip.open(self.manual_page("vornic"), "rt") as f:
            source = f.read()
        section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", source, re.M | re.S).group(1)
        # The tag of each .TP paragraph names its options: ".BR \-h \", \" \-\-help".
        tags = re.findall(r"^\.TP\n(.*)$", section, re.M)
        in_page = {dashes.replace("\\", "") + name
                   for tag in tags for dashes, name in re.findall(r"((?:\\-)+)([a-z][\w-]*)", tag)}
        self.assertEqual(in_page, in_help)


class ToolkitOptions(World):

    def test_the_toolkits_options_still_work_between_the_programs_own(self):
        # No DISPLAY: the window can only reach the X server through -display.
        self.env.pop("DISPLAY")
        other = os.path.join(self.tmp, "other.mid")
        stored = "MIDI File: " + self.recording
        vornic = self.start(wait=False, args=["-platform", "xcb", "--record", other,
                                              "--output", stored, "-display", self.display])
        self.env["DISPLAY"] = self.display  # for xdotool
        vornic.wait_window()
        vornic.focus()
        self.key("a")
        events = wait_for(lambda: [e for e in self.events() if e.msg.type == "note_off"],
                          10, what="the note off in the recording")
        self.assertEqual(events[0].msg.note, 48)
        self.assertEqual(vornic.stop(), 0)
        self.assertEqual(self.reg_values(MIDIMAP_KEY)["CurrentInstrument"], stored,
                         "--output changed the stored choice")


if __name__ == "__main__":
    unittest.main()
