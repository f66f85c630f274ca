# Export Rows as a screen reader meets it: the key opens the save dialog with the name field
# focused, a name typed and Return make the file, and the result is heard as one notification.
# Run by atspi-check.sh with the 255-column sample.
import os
import re
import sys

import pyatspi

from atspi_support import Listener, find, keys, report, shown_notifications, \
    started_on_table, type_text, wait_for

HEARD = re.compile(r"^[0-9,]+ rows? of WIDE\.DBF written to wide\.csv$")

tabulix, app, text_area = started_on_table(sys.argv[1], "WIDE.DBF")
failures = []
if text_area is None or not wait_for(lambda: text_area.queryText().characterCount > 1000):
    tabulix.kill()
    report(["no report of the table came up"])

keys("ctrl+e")
# The dialog's name field has the keyboard: typing goes there.
name_field = wait_for(lambda: find(app, lambda node: node.getRole() == pyatspi.ROLE_TEXT
                                   and node.getState().contains(pyatspi.STATE_FOCUSED)
                                   and node.name != "Structure report"), seconds=30)
if name_field is None:
    tabulix.kill()
    report(["no focused file name field in the save dialog"])


def choose_name():
    keys("ctrl+a")
    # The dialog opens in the home folder: the file is named with its folder.
    type_text(os.path.join(os.getcwd(), "wide.csv"))
    keys("Return")


events = Listener(["object:state-changed:showing"]).run(
    choose_name, stop=lambda events: any(HEARD.match(name or "")
                                         for name in shown_notifications(events)))
heard = shown_notifications(events)
if not any(HEARD.match(name or "") for name in heard):
    failures.append("heard %r" % heard)
if not os.path.isfile("wide.csv"):
    failures.append("no wide.csv was written: %r" % os.listdir("."))
first_line = text_area.queryText().getText(0, -1).split("\n")[0]
if not HEARD.match(first_line):
    failures.append("the text area starts %r" % first_line)

tabulix.kill()
report(failures, "heard: %r" % heard)
