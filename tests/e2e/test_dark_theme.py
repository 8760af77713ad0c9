"""Vornic under a dark desktop theme (Qt's GTK platform theme with Adwaita's dark colours):
every text of its menus, its About window, the key map editor and a message box reads, at the
4.5:1 contrast the web's accessibility guidelines ask of text, measured on screenshots of the
real program under Xvfb. Where each text lies comes from the screen readers' view of the
program (AT-SPI); what it looks like, from the screen."""

import os
import unittest

from atspi import AccessibilityBus
from contrast import text_contrast
from harness import MIDIMAP_KEY, World, wait_for

APP = "vornic"
DARK = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}
TEXT_ROLES = {"menu item", "check menu item", "radio menu item", "menu", "label", "push button",
              "text"}
# A button's face lies inside its frame and its focus ring.
INSET = {"push button": 4}


class DarkTheme(World):

    def setUp(self):
        super().setUp()
        self.bus = AccessibilityBus(self)
        self.env = dict(self.bus.env)
        self.env.update(DARK)

    def texts(self, tree, within=None):
        """The texts on the screen: objects of a text's role that show, are enabled and have
        something to say, inside the object at path `within` if given."""
        out = []
        for o in tree:
            if within is not None and o["path"][:len(within)] != within:
                continue
            shown = {"showing", "visible", "enabled"} <= set(o["states"])
            words = o["name"] if o["role"] != "text" else (o["text"] or "").strip()
            if o["role"] in TEXT_ROLES and shown and words and o["extents"] and \
                    o["extents"][2] > 2 and o["extents"][3] > 2:
                out.append(o)
        return out

    def assert_readable(self, objects, what):
        self.assertTrue(objects, "no text found in %s" % what)
        shot = os.path.join(self.tmp, "shot-%d.png" % len(os.listdir(self.tmp)))
        self.screenshot(shot)
        low = []
        for o in objects:
            x, y, w, h = o["extents"]
            inset = INSET.get(o["role"], 0)
            ratio, ink, ground = text_contrast(shot, (x + inset, y + inset, w - 2 * inset,
                                                      h - 2 * inset))
            if ratio < 4.5:
                low.append("%s %r: %.2f:1 (%s on %s)" % (o["role"], o["name"], ratio, ink,
                                                          ground))
        self.assertEqual(low, [], "texts of %s below 4.5:1" % what)

    def open_menu(self, vornic, *keys):
        """Opens the menu from the keyboard and, once its first item is highlighted, types
        `keys` on it."""
        shown = len(vornic.visible_windows())
        with self.bus.listen(APP, "object:state-changed:focused") as heard:
            self.key("shift+F10")
            heard.wait_for(lambda e: e["name"] == "Always on Top" and e["detail1"] == 1,
                           "the menu's first item")
        if keys:
            self.key(*keys)
        return shown

    def test_the_menus_the_about_window_and_the_key_map_editor_read(self):
        vornic = self.start()
        # A popup menu is no child of the program's windows: its items come with the event
        # that shows it.
        with self.bus.listen(APP, "object:state-changed:showing") as heard:
            def menu(what):
                return heard.wait_for(lambda e: e.get("role") == "popup menu" and
                                      e["detail1"] == 1 and what(e["tree"]), "a menu")["tree"]
            shown = self.open_menu(vornic)
            items = menu(lambda t: any(o["name"] == "Always on Top" for o in t))
            self.assert_readable(self.texts(items), "the menu")
            self.key("k")  # Keys, with its check marks and its key maps
            items = menu(lambda t: any(o["name"] == "By Position" for o in t))
            self.assert_readable(self.texts(items), "the Keys menu")
            self.key("Escape", "Escape")
            wait_for(lambda: len(vornic.visible_windows()) == shown, 10,
                     what="the menu to close")

        # About Vornic..., the third item.
        self.open_menu(vornic, "Down", "Down", "Return")
        about = wait_for(lambda: [o for o in self.bus.tree(APP)
                                  if o["name"] == "About" and "showing" in o["states"]], 10,
                         what="the About window")[0]
        self.assert_readable(self.texts(self.bus.tree(APP), about["path"]), "the About window")
        self.key("Return")  # its OK
        wait_for(lambda: not self.search_windows("About"), 10, what="the About window to close")

        # The key map editor, over the window's controls: Keys, and once it shows, Edit Key Map.
        vornic.focus()
        with self.bus.listen(APP, "object:state-changed:focused") as heard:
            self.open_menu(vornic, "k")
            heard.wait_for(lambda e: e["name"] == "By Position" and e["detail1"] == 1,
                           "the Keys menu")
        self.key("e")
        wait_for(lambda: len(vornic.visible_windows()) == shown, 10, what="the menu to close")
        def editor_shown():
            tree = self.bus.tree(APP)
            titles = [o for o in self.texts(tree) if o["name"].startswith("Edit Key Map:")]
            return (tree, titles) if titles else None
        tree, editor = wait_for(editor_shown, 10, what="the key map editor")
        self.assertEqual(len(editor), 1, "the editor's title")
        panel = editor[0]["path"][:-1]
        self.assert_readable(self.texts(tree, panel), "the key map editor")

    def test_a_message_box_and_its_details_read(self):
        folder = os.path.join(self.tmp, "no-such-folder")
        self.reg_add(MIDIMAP_KEY, "CurrentInstrument", "MIDI File: " + folder + "/take.mid")
        vornic = self.start(wait=False)
        tree = self.bus.wait_tree(APP, lambda t: any(o["role"] == "alert" for o in t),
                                  "the message box")
        box = [o for o in tree if o["role"] == "alert"][0]
        self.bus.probe("action", APP, "Show Details...", "Press")
        tree = wait_for(lambda: (lambda t: t if [o for o in self.texts(t, box["path"])
                                                 if o["role"] == "text"] else None)(
            self.bus.tree(APP)), 10, what="the details")
        self.assert_readable(self.texts(tree, box["path"]), "the message box")
        self.bus.probe("action", APP, "OK", "Press")
        self.assertEqual(vornic.wait(), 1)


if __name__ == "__main__":
    unittest.main()
