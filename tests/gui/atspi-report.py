# A report as a screen reader meets it: a 255-column report reaches the text area as a handful
# of changes, not one per line, and the news of it is heard. Run by atspi-check.sh with the
# 255-column sample.
import sys

import pyatspi

from atspi_support import Listener, find, named, report, shown_notifications, \
    started_on_table, wait_for

HEARD = "Structure of wide255.dbf: 255 fields"
# A replaced text is a deletion and an insertion; the caret goes to the top: a few more at most.
MOST_TEXT_EVENTS = 8

tabulix, app, text_area = started_on_table(sys.argv[1], "wide255.dbf")
failures = []
button = find(app, named(pyatspi.ROLE_PUSH_BUTTON, "Get Structure"))
if text_area is None or button is None:
    tabulix.kill()
    report(["no text area or button: %r %r" % (text_area, button)])
wait_for(lambda: text_area.queryText().characterCount > 1000)

events = Listener(["object:text-changed", "object:text-caret-moved",
                   "object:state-changed:showing"]).run(
    lambda: button.queryAction().doAction(0),
    stop=lambda events: HEARD in shown_notifications(events))
text_events = [event for event in events if event[0].startswith("object:text")]
if len(text_events) > MOST_TEXT_EVENTS:
    failures.append("%d text events for one report" % len(text_events))
if shown_notifications(events) != [HEARD]:
    failures.append("heard %r" % shown_notifications(events))
lines = text_area.queryText().getText(0, -1).count("\n")
if lines < 255 * 6:
    failures.append("the text area holds %d lines" % lines)

tabulix.kill()
report(failures, "text events: %d" % len(text_events), "heard: %r" % shown_notifications(events))
