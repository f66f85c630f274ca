# The windows as a screen reader meets them: the main window a frame, About a dialog, the drive
# box labelled "Drives" with the volume it shows, and the notification that tells of the report
# of the table Tabulix was started at. Run by atspi-check.sh.
import struct
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi_support import application, find, start

# The table Tabulix is started at: dBASE III, these columns, no records.
COLUMNS = [(b"NAME", b"C", 30), (b"CITY", b"C", 20), (b"SINCE", b"D", 8)]
HEARD = "Structure of CUSTOMER.DBF: 3 fields"


def write_table(path):
    """A dBASE III header built field by field, with no records."""
    header_size = 32 + 32 * len(COLUMNS) + 1
    record_size = 1 + sum(size for _, _, size in COLUMNS)
    table = struct.pack("<B3BIHH20x", 0x03, 124, 1, 1, 0, header_size, record_size)
    for name, kind, size in COLUMNS:
        table += struct.pack("<11sc4xBB14x", name, kind, size, 0)
    with open(path, "wb") as out:
        out.write(table + b"\x0d\x1a")


write_table("CUSTOMER.DBF")
tabulix = start("CUSTOMER.DBF")
app = application()
roles = {}
for index in range(app.childCount):
    window = app.getChildAtIndex(index)
    roles[window.name] = window.getRoleName()
failures = []
main = [name for name, role in roles.items() if name.startswith("Tabulix")]
about = [name for name, role in roles.items() if name.lower() == "about"]
if not main or roles[main[0]] != "frame":
    failures.append("main window: %r" % roles)
if not about or roles[about[0]] != "dialog":
    failures.append("About window: %r" % roles)

drives = find(app, lambda node: node.getRole() == pyatspi.ROLE_COMBO_BOX)
labels = []
if drives is not None:
    for relation in drives.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
if len(labels) != 1 or not labels[0].startswith("Drives: "):
    failures.append("drive box labelled by %r, named %r" % (labels, drives and drives.name))

# The report of the table started at comes once the window is up: its notification, which
# takes no room, says so and is showing.
status, heard = None, None
for _ in range(100):
    status = find(app, lambda node: node.getRole() == pyatspi.ROLE_NOTIFICATION)
    heard = status.name if status is not None else None
    if heard == HEARD:
        break
    time.sleep(0.1)
if heard != HEARD or not status.getState().contains(pyatspi.STATE_SHOWING):
    failures.append("notification %r, showing: %r" % (
        heard, status is not None and status.getState().contains(pyatspi.STATE_SHOWING)))

# Get Structure pressed while a screen reader listens: the notification comes to show again,
# with the news as its name, which is the event a screen reader speaks it on.
spoken = []


def on_showing(event):
    if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
        spoken.append(event.source.name)
        pyatspi.Registry.stop()


button = find(app, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON and
              node.name.replace("&", "") == "Get Structure")
if button is None:
    failures.append("no Get Structure button")
else:
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    GLib.timeout_add(5000, pyatspi.Registry.stop)
    GLib.idle_add(lambda: button.queryAction().doAction(0) and False)
    pyatspi.Registry.start()
    if spoken != [HEARD]:
        failures.append("notifications shown on Get Structure: %r" % spoken)

tabulix.kill()
for failure in failures:
    print("FAIL:", failure)
print("windows:", roles, "drive box labelled by:", labels, "notification:", heard,
      "spoken:", spoken)
sys.exit(1 if failures else 0)
