#!/usr/bin/python3
"""Looks at a running program through the accessibility bus (AT-SPI), as a screen reader does.

Run by the end-to-end tests with the test's own session bus in the environment; each command
prints JSON on standard output:

    atspi_probe.py tree APP                 the application's objects, walked from its windows
    atspi_probe.py set-value APP NAME VALUE sets the value of the object of that name
    atspi_probe.py action APP NAME ACTION   runs the named action of the object of that name
    atspi_probe.py listen APP EVENT...      prints "ready", then one line per event of APP (with
                                            the objects inside, for a popup menu)
"""

import json
import sys

import pyatspi
from gi.repository import GLib


def application(name):
    """The application of that name; of two (a Qt program that loaded GTK for its desktop's
    theme shows GTK's empty one too), the one with windows."""
    desktop = pyatspi.Registry.getDesktop(0)
    found = None
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            if found is None or app.childCount > found.childCount:
                found = app
    return found


def value_of(acc):
    try:
        v = acc.queryValue()
    except NotImplementedError:
        return None
    return {"current": v.currentValue, "minimum": v.minimumValue, "maximum": v.maximumValue}


def actions_of(acc):
    try:
        a = acc.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def extents_of(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return None
    return [e.x, e.y, e.width, e.height]


def text_of(acc):
    """What a text box holds (none for other objects)."""
    if acc.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        return None
    try:
        text = acc.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def describe(acc, path):
    states = acc.getState().getStates()
    return {
        "text": text_of(acc),
        "path": path,
        "name": acc.name,
        "role": acc.getRoleName(),
        "description": acc.description,
        "states": sorted(pyatspi.stateToString(s) for s in states),
        "value": value_of(acc),
        "actions": actions_of(acc),
        "extents": extents_of(acc),
    }


def walk(acc, path, out):
    out.append(describe(acc, path))
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, path + [i], out)


def find(app, name, wanted):
    """The object of that name that has what the command needs (a place on a window may be
    named as the control it holds)."""
    found = pyatspi.findDescendant(app, lambda a: a.name == name and wanted(a))
    if found is None:
        sys.exit("no object named %r that can do it" % name)
    return found


def listen(app_name, kinds):
    def heard(event):
        try:
            if event.host_application is None or event.host_application.name != app_name:
                return
            source = event.source
            line = {
                "type": event.type,
                "name": source.name if source is not None else None,
                "role": source.getRoleName() if source is not None else None,
                "detail1": event.detail1,
                "data": event.any_data if isinstance(event.any_data, (str, int, float)) else None,
            }
            # A popup menu is no child of its application: what it holds is told with it.
            if source is not None and source.getRole() == pyatspi.ROLE_POPUP_MENU:
                line["tree"] = []
                walk(source, [], line["tree"])
        except Exception as error:  # the object may be gone already
            line = {"type": event.type, "error": str(error)}
        print(json.dumps(line), flush=True)

    pyatspi.Registry.registerEventListener(heard, *kinds)
    print("ready", flush=True)
    # Until the test closes our input.
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP,
                      lambda *a: pyatspi.Registry.stop())
    pyatspi.Registry.start()


def main(argv):
    command, app_name = argv[1], argv[2]
    if command == "listen":
        listen(app_name, argv[3:])
        return
    app = application(app_name)
    if app is None:
        sys.exit("no application %r on the bus" % app_name)
    if command == "tree":
        out = []
        walk(app, [], out)
        print(json.dumps(out))
    elif command == "set-value":
        find(app, argv[3], lambda a: value_of(a) is not None).queryValue().currentValue = \
            float(argv[4])
        print(json.dumps({"done": True}))
    elif command == "action":
        acc = find(app, argv[3], lambda a: argv[4] in actions_of(a))
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index(argv[4]))
        print(json.dumps({"done": True}))
    else:
        sys.exit("unknown command %r" % command)


if __name__ == "__main__":
    main(sys.argv)
