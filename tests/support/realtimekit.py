#!/usr/bin/python3
"""A stand-in for RealtimeKit (rtkit-daemon) on a test's own system bus: the real daemon grants
realtime only to a process of an active desktop session (polkit, logind), which a test machine
has not. It answers as the real one does: its properties MaxRealtimePriority (i) and
RTTimeUSecMax (x), and MakeThreadRealtimeWithPID(t process, t thread, u priority), which it
grants as the daemon does (SCHED_RR, reset on fork) only to a thread of that process, at no more
than its ceiling, and only when the process has limited RLIMIT_RTTIME to at most its own limit.

Usage: realtimekit.py [--refuse]   (--refuse: every request is refused, as polkit would)
It prints "ready" once it owns its name on the bus of DBUS_SYSTEM_BUS_ADDRESS.
"""

import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.RealtimeKit1"
PATH = "/org/freedesktop/RealtimeKit1"
CEILING = 20
RTTIME_MAX = 200000


def rttime_limit(pid):
    """The hard RLIMIT_RTTIME of a process in microseconds, None when unlimited."""
    with open("/proc/%d/limits" % pid) as f:
        for line in f:
            if line.startswith("Max realtime timeout"):
                hard = line.split()[4]
                return None if hard == "unlimited" else int(hard)
    return None


def refusal(message, error="AccessDenied"):
    return dbus.exceptions.DBusException(message, name="org.freedesktop.DBus.Error." + error)


class RealtimeKit(dbus.service.Object):

    def __init__(self, bus, refuse):
        super().__init__(bus, PATH)
        self.refuse = refuse

    @dbus.service.method(NAME, in_signature="ttu", out_signature="")
    def MakeThreadRealtimeWithPID(self, process, thread, priority):
        if self.refuse:
            raise refusal("not authorized")
        if not os.path.exists("/proc/%d/task/%d" % (process, thread)):
            raise refusal("no such thread", "InvalidArgs")
        if priority > CEILING:
            raise refusal("priority above the ceiling")
        limit = rttime_limit(process)
        if limit is None or limit > RTTIME_MAX:
            raise refusal("RLIMIT_RTTIME not set")
        os.sched_setscheduler(thread, os.SCHED_RR | os.SCHED_RESET_ON_FORK,
                              os.sched_param(priority))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if prop == "MaxRealtimePriority":
            return dbus.Int32(CEILING)
        if prop == "RTTimeUSecMax":
            return dbus.Int64(RTTIME_MAX)
        if prop == "MinNiceLevel":
            return dbus.Int32(-15)
        raise refusal("no such property", "InvalidArgs")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    # Both are held while it runs: the name on the bus and the object that answers.
    held = (dbus.service.BusName(NAME, bus), RealtimeKit(bus, "--refuse" in sys.argv))
    print("ready", flush=True)
    GLib.MainLoop().run()
    return held


if __name__ == "__main__":
    main()
