"""The Debian package as a user gets it. CPack builds it (cmake --workflow --preset package,
which ./test runs first); here it is unpacked into a scratch root with dpkg-deb, its control
data and files are checked against Debian's conventions and the installed libraries, lintian
(where it is installed) finds nothing to warn about, and the program from it starts under Xvfb
with its own slider library and skin and plays into the recorder. Last, a build that is made
already is configured again, as ./test does, and nothing in it is remade."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from harness import TOP, SETUP_KEY, World, bin_dir, project_version, wait_for
from test_lifecycle import VOLUME_SLIDER, WINDOW_SIZE

PROGRAMS = ("vornic", "vornic-reg", "vornic-regsvr")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
deb = root = None


def run(*args, **kwargs):
    kwargs.setdefault("timeout", 120)
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def architecture():
    return run("dpkg", "--print-architecture", check=True).stdout.strip()


def setUpModule():
    global deb, root
    folder = os.environ.get("VORNIC_PACKAGE_DIR") or os.path.join(TOP, "build", "package")
    deb = os.path.join(folder, "vornic_%s-1_%s.deb" % (project_version(), architecture()))
    if not os.path.isfile(deb):
        raise AssertionError("%s is not built: cmake --workflow --preset package (./test does)"
                             % deb)
    root = tempfile.mkdtemp(prefix="vornic-deb-")
    run("dpkg-deb", "-x", deb, root, check=True)


def tearDownModule():
    if root:
        shutil.rmtree(root, True)


def control():
    """The package's control fields as {name: value}."""
    text = run("dpkg-deb", "-f", deb, check=True).stdout
    return {m.group(1): m.group(2) for m in re.finditer(r"^(\S+): (.*(?:\n .*)*)", text, re.M)}


def depended_packages(field):
    """The package names a Depends field names, alternatives included, versions left out."""
    names = set()
    for choice in re.split(r"[,|]", field):
        names.add(re.sub(r"\(.*?\)|:\w+", "", choice).strip())
    return names


def listing():
    """{path: (mode, owner, link target or None)} of everything in the package's data."""
    entries = {}
    for line in run("dpkg-deb", "-c", deb, check=True).stdout.splitlines():
        m = re.match(r"^(\S{10}) (\S+)\s+\d+ \S+ \S+ \./(\S*?)/?(?: -> (\S+))?$", line)
        if m and m.group(3):
            entries[m.group(3)] = (m.group(1), m.group(2), m.group(4))
    return entries


def metainfo_path():
    folder = os.path.join(root, "usr", "share", "metainfo")
    files = os.listdir(folder)
    if len(files) != 1:
        raise AssertionError("one metainfo file expected in %s: %s" % (folder, files))
    return os.path.join(folder, files[0])


class Contents(unittest.TestCase):

    def test_control_fields(self):
        fields = control()
        self.assertEqual(fields["Package"], "vornic")
        self.assertEqual(fields["Version"], project_version() + "-1")
        self.assertEqual(fields["Architecture"], architecture())
        self.assertEqual(fields["Section"], "sound")
        self.assertEqual(fields["Priority"], "optional")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@\s]+@[^>\s]+>$")
        self.assertRegex(fields["Homepage"], r"^https?://")
        # The synopsis, then the long description's lines, each indented by one blank.
        self.assertRegex(fields["Description"],
                         r"^play notes and chords on the computer keyboard\n( \S.*\n| \.\n)+ \S.*$")
        self.assertIn("timgm6mb-soundfont | sf2-soundfont-gm", fields["Depends"])
        self.assertEqual(depended_packages(fields["Recommends"]),
                         {"fonts-liberation2", "qt6-wayland", "xdg-utils"})

    def test_every_library_the_programs_link_against_is_a_dependency(self):
        depends = depended_packages(control()["Depends"])
        elf_files = [os.path.join(root, "usr", "lib", "vornic", name)
                     for name in ("vornic", "libdravex.so")]
        elf_files += [os.path.join(root, "usr", "bin", name) for name in PROGRAMS[1:]]
        for path in elf_files:
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                                run("readelf", "-d", path, check=True).stdout)
            found = run("ldd", path, check=True).stdout
            resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", found, re.M))
            # The dynamic loader appears by its path alone.
            resolved.update({os.path.basename(p): p
                             for p in re.findall(r"^\s*(/\S+) \(", found, re.M)})
            self.assertTrue(needed, path)
            for soname in needed:
                with self.subTest(file=os.path.basename(path), library=soname):
                    self.assertIn(soname, resolved.keys(), "ldd cannot find it")
                    owner = run("dpkg", "-S", resolved[soname])
                    if owner.returncode:
                        owner = run("dpkg", "-S", os.path.realpath(resolved[soname]))
                    package = owner.stdout.split(":")[0]
                    self.assertIn(package, depends)

    def test_files_are_in_their_places_owned_by_root(self):
        entries = listing()
        skin = sorted(os.listdir(os.path.join(bin_dir(), "skin")))
        # The seventeen pictures, each with its twice-the-size picture beside it.
        plain = [name for name in skin if not name.endswith("@2x.bmp")]
        self.assertEqual(len(plain), 17)
        self.assertEqual(sorted(name.replace(".bmp", "@2x.bmp") for name in plain),
                         sorted(set(skin) - set(plain)))
        pages = {"usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS}
        files = {
            "usr/lib/vornic/vornic": "-rwxr-xr-x",
            "usr/lib/vornic/libdravex.so": "-rw-r--r--",
            "usr/bin/vornic-reg": "-rwxr-xr-x",
            "usr/bin/vornic-regsvr": "-rwxr-xr-x",
            "usr/share/applications/vornic.desktop": "-rw-r--r--",
            "usr/share/icons/hicolor/scalable/apps/vornic.svg": "-rw-r--r--",
            os.path.relpath(metainfo_path(), root): "-rw-r--r--",
            "usr/share/doc/vornic/copyright": "-rw-r--r--",
            "usr/share/doc/vornic/changelog.Debian.gz": "-rw-r--r--",
            "usr/share/lintian/overrides/vornic": "-rw-r--r--",
        }
        files.update({"usr/share/icons/hicolor/%dx%d/apps/vornic.png" % (size, size): "-rw-r--r--"
                      for size in ICON_SIZES})
        files.update({page: "-rw-r--r--" for page in pages})
        files.update({"usr/lib/vornic/skin/" + name: "-rw-r--r--" for name in skin})
        keymaps = sorted(os.listdir(os.path.join(bin_dir(), "keymaps")))
        self.assertEqual(len(keymaps), 4)
        files.update({"usr/lib/vornic/keymaps/" + name: "-rw-r--r--" for name in keymaps})

        regular = {p: e[0] for p, e in entries.items() if e[0].startswith("-")}
        self.assertEqual(regular, files)
        self.assertEqual(entries["usr/bin/vornic"][0][0], "l")
        self.assertEqual(entries["usr/bin/vornic"][2], "../lib/vornic/vornic")
        self.assertEqual({e[1] for e in entries.values()}, {"root/root"})
        self.assertTrue(all(p == "usr" or p.startswith("usr/") for p in entries), entries)
        for path in ("usr/lib/vornic/vornic", "usr/lib/vornic/libdravex.so",
                     "usr/bin/vornic-reg", "usr/bin/vornic-regsvr"):
            with self.subTest(file=path):
                self.assertIn(", stripped", run("file", "-b", os.path.join(root, path)).stdout)

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        desktop = os.path.join(root, "usr", "share", "applications", "vornic.desktop")
        checked = run("desktop-file-validate", desktop)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))

        metainfo = metainfo_path()
        checked = run("appstreamcli", "validate", "--no-net", metainfo)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

        component = ET.parse(metainfo).getroot()
        app_id = component.findtext("id")
        self.assertEqual(os.path.basename(metainfo), app_id + ".metainfo.xml")
        self.assertEqual(component.findtext("launchable"), "vornic.desktop")
        self.assertEqual(component.find("releases/release").get("version"), project_version(),
                         "the newest release in the metainfo is not this version")
        self.assertEqual({b.text for b in component.iter("binary")}, set(PROGRAMS))
        for binary in PROGRAMS:
            self.assertTrue(os.path.lexists(os.path.join(root, "usr", "bin", binary)), binary)
        self.assertRegex(component.findtext("screenshots/screenshot/image"), r"^https?://")
        self.assertIsNotNone(component.find("content_rating[@type='oars-1.1']"))
        self.assertTrue([c.text for c in component.iter("category")])


    def test_the_icon_comes_at_each_fixed_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(root, "usr", "share", "icons", "hicolor",
                                    "%dx%d" % (size, size), "apps", "vornic.png")
                self.assertIn("PNG image data, %d x %d," % (size, size),
                              run("file", "-b", path, check=True).stdout)

    def test_the_programs_are_linked_with_every_relocation_read_only(self):
        for path in ("usr/lib/vornic/vornic", "usr/lib/vornic/libdravex.so",
                     "usr/bin/vornic-reg", "usr/bin/vornic-regsvr"):
            with self.subTest(file=path):
                dynamic = run("readelf", "-d", os.path.join(root, path), check=True).stdout
                self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW")
                self.assertIn("GNU_RELRO", run("readelf", "-l", os.path.join(root, path),
                                               check=True).stdout)

    def test_the_licence_is_stated_in_the_copyright_file_and_the_metainfo(self):
        with open(os.path.join(root, "usr", "share", "doc", "vornic", "copyright")) as f:
            paragraphs = [p for p in re.split(r"\n\s*\n", f.read().strip())]
        fields = [dict(re.findall(r"^(\S+):[ ]?(.*(?:\n .*)*)", p, re.M)) for p in paragraphs]
        self.assertEqual(fields[0]["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [p for p in fields if "Files" in p]
        self.assertEqual(files[0]["Files"], "*")
        self.assertEqual(files[0]["License"], "GPL-3+")
        # Every licence that a Files paragraph names has its text in a paragraph of its own.
        texts = {p["License"].split("\n", 1)[0]: p["License"] for p in fields
                 if "License" in p and "Files" not in p}
        for paragraph in files:
            with self.subTest(files=paragraph["Files"]):
                self.assertIn(paragraph["License"], texts)
                self.assertRegex(paragraph["Copyright"], r"^\d{4}(-\d{4})? \S")
        self.assertIn("/usr/share/common-licenses/GPL-3", texts["GPL-3+"])
        self.assertEqual(ET.parse(metainfo_path()).getroot().findtext("project_license"),
                         "GPL-3.0-or-later")
        with open(os.path.join(TOP, "LICENSE")) as licence, \
                open("/usr/share/common-licenses/GPL-3") as gpl:
            self.assertEqual(licence.read(), gpl.read())

    def test_the_changelog_names_this_version(self):
        with gzip.open(os.path.join(root, "usr", "share", "doc", "vornic", "changelog.Debian.gz"),
                       "rt") as f:
            first = f.readline()
        self.assertRegex(first, r"^vornic \(%s-1\) \S+; urgency=\w+$"
                         % re.escape(project_version()))

    @unittest.skipIf(shutil.which("lintian") is None,
                     "lintian is not installed (tools/debian-test-packages.txt has it)")
    def test_lintian_finds_no_error_and_no_warning(self):
        checked = run("lintian", "--fail-on", "none", "--info", deb, timeout=600)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        found = [line for line in checked.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(found, [], checked.stdout)


class Rebuild(unittest.TestCase):

    def test_a_second_configure_leaves_nothing_to_remake(self):
        # What a configure writes (the package's changelog and copyright, the manual pages) is
        # written again only when it changes, so a build made already stays made.
        build = tempfile.mkdtemp(prefix="vornic-rebuild-")
        self.addCleanup(shutil.rmtree, build, True)
        configure = ("cmake", "-S", TOP, "-B", build, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVORNIC_TESTS=OFF")
        made = ("package_doc", "man", "icons")
        for step in (configure, ("cmake", "--build", build, "--target", *made), configure):
            done = run(*step, timeout=600)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        dry = run("ninja", "-C", build, "-n", "-d", "explain", *made)
        self.assertEqual(dry.returncode, 0, dry.stderr)
        self.assertIn("ninja: no work to do.", dry.stdout, dry.stdout + dry.stderr)


class InstalledProgram(World):
    """The program as the package installs it, found through the link in usr/bin."""

    def setUp(self):
        super().setUp()
        self.vornic = os.path.join(root, "usr", "bin", "vornic")
        self.reg_tool = os.path.join(root, "usr", "bin", "vornic-reg")

    def test_it_starts_with_its_own_library_and_skin_and_plays(self):
        done = run(self.vornic, "--version", env=self.env)
        self.assertEqual(done.stdout, "vornic %s\n" % project_version())

        vornic = self.start()
        self.assertEqual(vornic.geometry()[2:], WINDOW_SIZE)
        with open("/proc/%d/maps" % vornic.proc.pid) as f:
            sliders = {line.split()[-1] for line in f if "libdravex" in line}
        self.assertEqual(sliders, {os.path.join(os.path.realpath(root), "usr", "lib", "vornic",
                                                "libdravex.so")})

        self.keydown("a")
        time.sleep(0.2)
        self.keyup("a")
        events = wait_for(lambda: [e for e in self.events() if e.msg.type == "note_off"], 10,
                          what="the note off in the recording")
        self.assertEqual([e.msg.note for e in events], [48])

        x, y, w, h = VOLUME_SLIDER
        vornic.click(x + w // 3, y + h // 2)
        self.assertEqual(vornic.stop(), 0)
        self.assertNotEqual(self.reg_values(SETUP_KEY)["Vol"], "127000",
                            "the slider from the package did not move")
        self.assertNotRegex(vornic.log(), r"vornic\.(skin|hosting|keymaps)",
                            "the skin, the slider library or the key maps were not found")


if __name__ == "__main__":
    unittest.main()
