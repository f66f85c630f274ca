# The lists and the drive box as a screen reader meets them: entering a list by keyboard tells
# of its current row after the list, the selected table is a selected row, the drive box's
# label carries the volume shown, and each folder row says its level. Run by atspi-check.sh
# with any table, which is copied twice.
import shutil
import sys

import pyatspi

from atspi_support import Listener, application, find, keys, named, report, start, wait_for

shutil.copy(sys.argv[1], "a.dbf")
shutil.copy(sys.argv[1], "b.dbf")
tabulix = start("b.dbf")
app = application()
failures = []
wait_for(lambda: find(app, lambda node: node.getRole() == pyatspi.ROLE_NOTIFICATION and
                      node.name.startswith("Structure of b.dbf")))

# Ctrl+Tab goes round every control, the text area first.
focused = [event[1:3] for event in Listener(["object:state-changed:focused"]).run(
    lambda: keys(*["ctrl+Tab"] * 4), seconds=3) if event[3] == 1]
for list_name, current in (("Folders", "start"), ("Tables", "b.dbf")):
    entered = (list_name, "list")
    if entered not in focused:
        failures.append("%s never focused: %r" % (list_name, focused))
    elif focused[focused.index(entered) + 1:focused.index(entered) + 2] != [(current,
                                                                          "list item")]:
        failures.append("entering %s, then %r" % (list_name, focused))

tables = find(app, named(pyatspi.ROLE_LIST, "Tables"))
rows = [tables.getChildAtIndex(i) for i in range(tables.childCount)]
selected = [row.name for row in rows if row.getState().contains(pyatspi.STATE_SELECTED)]
if selected != ["b.dbf"] or tables.queryTable().getSelectedRows() != [1]:
    failures.append("selected tables %r, rows %r" % (selected, tables.queryTable().getSelectedRows()))

drives = find(app, lambda node: node.getRole() == pyatspi.ROLE_COMBO_BOX)
labels = [relation.getTarget(i).name for relation in drives.getRelationSet()
          if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
          for i in range(relation.getNTargets())]
if labels != ["Drives: " + drives.name]:
    failures.append("drive box %r labelled by %r" % (drives.name, labels))

folders = find(app, named(pyatspi.ROLE_LIST, "Folders"))
levels = [(folders.getChildAtIndex(i).name, folders.getChildAtIndex(i).description)
          for i in range(folders.childCount)]
expected = [(name, "level %d" % (depth + 1)) for depth, name in enumerate(
    name for name, _ in levels)]
if levels != expected:
    failures.append("folder levels %r" % levels)

tabulix.kill()
report(failures, "focus went: %r" % focused, "drive box labelled by %r" % labels,
       "folders: %r" % levels)
