# Looks at a running Tabulix through AT-SPI as a screen reader does; run by atspi-check.sh.
import sys
import time

import pyatspi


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


def application():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name.lower() == "tabulix" and app.childCount >= 2:
                return app
        time.sleep(0.1)
    sys.exit("FAIL: Tabulix did not show up on the accessibility bus")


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
if labels != ["Drives"]:
    failures.append("drive box labelled by %r, named %r" % (labels, drives and drives.name))

for failure in failures:
    print("FAIL:", failure)
print("windows:", roles, "drive box labelled by:", labels)
sys.exit(1 if failures else 0)
