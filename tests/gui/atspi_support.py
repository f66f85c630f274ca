# What the AT-SPI checks share: Tabulix started on the private bus, its accessible tree searched,
# the events a screen reader gets recorded, and keys typed as a user types them.
import os
import shutil
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = os.environ["TABULIX"]


def start(*args):
    """Tabulix started with these arguments, accessible on the session bus."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    return subprocess.Popen([PROGRAM, *args], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def find(node, test, depth=0):
    if node is None or depth > 12:
        return None
    if test(node):
        return node
    for index in range(node.childCount):
        found = find(node.getChildAtIndex(index), test, depth + 1)
        if found is not None:
            return found
    return None


def find_all(node, test, depth=0, found=None):
    found = [] if found is None else found
    if node is None or depth > 12:
        return found
    if test(node):
        found.append(node)
    for index in range(node.childCount):
        find_all(node.getChildAtIndex(index), test, depth + 1, found)
    return found


def application():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name.lower() == "tabulix" and app.childCount >= 2:
                return app
        time.sleep(0.1)
    sys.exit("FAIL: Tabulix did not show up on the accessibility bus")


def started_on_table(table, name):
    """Tabulix started on a copy of table named name: the process, its application and its
    text area (None when that does not come up)."""
    shutil.copy(table, name)
    program = start(name)
    app = application()
    text_area = wait_for(lambda: find(app, lambda node: node.getRole() == pyatspi.ROLE_TEXT
                                      and node.name == "Structure report"))
    return program, app, text_area


def wait_for(test, seconds=10):
    """The first true value test() gives within the time, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    return None


def named(role, name=None):
    return lambda node: node.getRole() == role and (
        name is None or node.name.replace("&", "") == name)


def keys(*sequence):
    """Keys typed into the focused window, as xdotool names them."""
    subprocess.run(["xdotool", "key", "--delay", "30", *sequence], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


class Listener:
    """Records the events of these kinds that reach the bus while act() runs. With stop, listening
    ends on the event after which stop(events) says enough; if the time runs out first, timed_out
    is set and the check must fail, since what came later was never seen. Without stop, it ends
    when the time is up. Each event is kept as (type, source name, role, detail1, detail2,
    any_data as text)."""

    def __init__(self, kinds):
        self.kinds = kinds
        self.events = []
        self.timed_out = False

    def run(self, act, stop=None, seconds=60):
        def record(event):
            try:
                source_name, role = event.source.name, event.source.getRoleName()
            except Exception:  # the source may be gone already
                source_name, role = None, None
            self.events.append((event.type, source_name, role, event.detail1, event.detail2,
                                str(event.any_data)))
            if stop is not None and stop(self.events):
                pyatspi.Registry.stop()

        timer = []

        def time_up():
            timer.clear()
            self.timed_out = stop is not None
            pyatspi.Registry.stop()
            return False

        for kind in self.kinds:
            pyatspi.Registry.registerEventListener(record, kind)
        timer.append(GLib.timeout_add(int(seconds * 1000), time_up))
        # The listeners are registered: act as soon as the loop that receives their events runs.
        GLib.idle_add(lambda: act() and False)
        pyatspi.Registry.start()
        # A timer left running would end the next listener's run.
        for source in timer:
            GLib.source_remove(source)
        for kind in self.kinds:
            pyatspi.Registry.deregisterEventListener(record, kind)
        return self.events


def shown_notifications(events):
    return [event[1] for event in events
            if event[0] == "object:state-changed:showing" and event[2] == "notification"
            and event[3] == 1]


def report(failures, *facts):
    for failure in failures:
        print("FAIL:", failure)
    for fact in facts:
        print(fact)
    sys.exit(1 if failures else 0)
